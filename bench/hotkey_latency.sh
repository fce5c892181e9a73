#!/usr/bin/env bash
# From a hotkey press to the sound server's new default, median of 20: the
# time from starting `xdotool key` for the next-playback hotkey until the
# server reports the change (`pactl subscribe`). Beside it, the same for
# `pactl set-default-sink`, the server's own floor with one client's start-up
# in it as xdotool's is in the first. Private X server, openbox and PulseAudio
# with three virtual sinks.
# Usage: bench/hotkey_latency.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVIQUEL_BENCH=ON -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build "$build" --target oviquel

run() {
  local work pid i sinks=(ovq_sink_1 ovq_sink_2 ovq_sink_3)
  work=$(mktemp -d /tmp/oviquel-hotkey.XXXXXX)
  cp "$build/bin/oviquel" "$build"/bin/*.ttf "$work/"
  "$work/oviquel" >"$work/out" 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
    sleep 0.1
  done
  mkfifo "$work/events"
  pactl subscribe >"$work/events" &
  local events=$!
  exec 3<"$work/events"
  sleep 0.5  # pactl subscribes before it prints anything
  # Microseconds from running the command until the server's change event.
  time_to_default() {
    local line t0 t1
    t0=$(date +%s%N)
    "$@"
    while read -r line <&3; do
      [[ $line == "Event 'change' on server"* ]] && break
    done
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
  }
  median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  echo "hotkey to new default:       $(for i in $(seq 20); do time_to_default xdotool key ctrl+shift+F11; done | median) us"
  echo "pactl set-default-sink:      $(for i in $(seq 20); do time_to_default pactl set-default-sink "${sinks[i % 3]}"; done | median) us"
  kill "$events" "$pid"
  wait "$pid" || true
  rm -rf "$work"
}

export -f run
export build
scripts/test-env.sh bash -c run
