#!/usr/bin/env bash
# CPU time the program uses over SECONDS (10 by default) while shown, and
# while iconified, where every frame waits for the next event instead of
# drawing. Runs on a private X server with openbox and lavapipe.
# Usage: bench/idle_cpu.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-10}
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVIQUEL_BENCH=ON -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build "$build" --target oviquel

measure() {  # pid, seconds: CPU seconds (user + system) the process used meanwhile
  local tick before after
  tick=$(getconf CLK_TCK)
  before=$(awk '{print $14 + $15}' "/proc/$1/stat")
  sleep "$2"
  after=$(awk '{print $14 + $15}' "/proc/$1/stat")
  awk -v a="$after" -v b="$before" -v t="$tick" 'BEGIN { printf "%.3f", (a - b) / t }'
}

run() {
  local work pid window
  work=$(mktemp -d /tmp/oviquel-idle.XXXXXX)
  cp "$build/bin/oviquel" "$build"/bin/*.ttf "$work/"
  "$work/oviquel" >"$work/out" 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  echo "shown:     $(measure "$pid" "$seconds") s of CPU in $seconds s"
  xdotool windowminimize --sync "$window"
  echo "iconified: $(measure "$pid" "$seconds") s of CPU in $seconds s"
  kill "$pid"
  wait "$pid" || true
  rm -rf "$work"
}

export -f measure run
export build seconds
scripts/test-env.sh bash -c run
