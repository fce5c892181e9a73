#!/usr/bin/env bash
# Builds the sound server benchmark with optimisations and runs it against a
# private PulseAudio with 32 null sinks and 2 sources: the rebuild of the
# playback list and one frame's peak and volume readings, then strace's count
# of the system calls the reading thread makes over FRAMES frames.
# Usage: bench/pulse_server_bench.sh [FRAMES]   (100000 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
frames=${1:-100000}
build=${OVIQUEL_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVIQUEL_BENCH=ON -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build "$build" --target pulse_server_bench
bench=$build/bin/pulse_server_bench

source scripts/lib/services.sh
trap ovq_stop_services EXIT
ovq_private_home
ovq_start_pulse 32 2

"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# Every system call of every thread, then those of the reading (main) thread
# between the markers.
trace=$OVQ_TMP/frames.strace
strace -f -qq -o "$trace" "$bench" --frames "$frames"
main=$(head -1 "$trace" | cut -d' ' -f1)
calls=$(awk -v main="$main" '
  $1 == main && /frames-begin/ { inside = 1; next }
  $1 == main && /frames-end/ { inside = 0 }
  inside && $1 == main { n++ }
  END { print n + 0 }' "$trace")
echo "system calls of the reading thread over $frames frames: $calls"
echo "system calls of all threads while it read (strace -f -c):"
strace -f -c -o "$OVQ_TMP/summary" "$bench" --frames "$frames" >/dev/null
head -20 "$OVQ_TMP/summary"
