#!/usr/bin/env bash
# Builds the program with optimisations and measures its start-up on a
# private X server with openbox and lavapipe (and the sound server and bus
# the program meets): exec to first frame, and peak memory, median of RUNS.
# Usage: bench/first_frame.sh [RUNS]   (5 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-5}
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVIQUEL_BENCH=ON -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build "$build" --target oviquel first_frame
scripts/test-env.sh "$build/bin/first_frame" "$build/bin/oviquel" "$runs"
