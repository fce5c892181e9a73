#!/usr/bin/env bash
# Builds the program with optimisations and measures its start-up on a
# private X server with openbox and lavapipe (and the sound server and bus
# the program meets): exec to first frame, and peak memory, median of RUNS.
# NAMES adds five sinks to the server's three: "latin" names, or "cjk" names
# that need a system font for their glyphs; "none" (the default) adds none.
# Usage: bench/first_frame.sh [RUNS] [NAMES]   (5 runs by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-5}
names=${2:-none}
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVIQUEL_BENCH=ON -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build "$build" --target oviquel first_frame
case $names in
none) descriptions=() ;;
latin) descriptions=("Speakers" "Headphones" "Line Out" "Digital Output" "Monitor Speakers") ;;
cjk) descriptions=("内置音频" "耳机" "线路输出" "デジタル出力" "스피커") ;;
*) echo "NAMES is none, latin or cjk" >&2; exit 2 ;;
esac
# The sinks are loaded inside the private environment, before the runs.
scripts/test-env.sh bash -c '
  i=0
  for description in "${@:3}"; do
    i=$((i + 1))
    pactl load-module module-null-sink sink_name=ovq_named_$i \
      "sink_properties=\"device.description='"'"'$description'"'"'\"" >/dev/null
  done
  exec "$0" "$1" "$2"' "$build/bin/first_frame" "$build/bin/oviquel" "$runs" "${descriptions[@]}"
