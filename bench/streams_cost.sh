#!/usr/bin/env bash
# What the application rows cost: 50 playback streams (paplay of a tone, ten
# applications of five streams each) over 4 virtual sinks, on a private
# session (bench/lib/bench_session.sh). Measured in turn over 10 s each, CPU
# of the program and of the X server (whose work every presented frame is)
# and the program's resident memory:
#   Oviquel with no stream playing,
#   Oviquel with 50 silent streams and every endpoint's rows closed (the
#   endpoints' meters stand still, as with no stream),
#   Oviquel with the 50 streams and every endpoint's rows closed,
#   Oviquel with the 50 streams and every endpoint's rows open,
#   pavucontrol on its Playback tab with the 50 streams.
# Usage: bench/streams_cost.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${OVIQUEL_BENCH_BUILD:-build/bench}
command -v pavucontrol >/dev/null || apt-get install -y pavucontrol >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVIQUEL_BENCH=ON -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build "$build" --target oviquel oviquel_fonts >/dev/null
bin=$(cd "$build/bin" && pwd)

source bench/lib/bench_session.sh
bench_start_session
ovq_start_pulse 4 2
tone=$OVQ_TMP/tone.wav
sox -q -n -r 44100 -c 2 -b 16 "$tone" synth 120 sine 440 tremolo 2 100 gain -3
silence=$OVQ_TMP/silence.wav
sox -q -n -r 44100 -c 2 -b 16 "$silence" synth 120 sine 440 vol 0

cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ total += $1 } END { printf "%.0f\n", total }'
}
rss_mb() {
  awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' /proc/"$1"/status
}

players=()
play_all() {  # sound file
  players=()
  for i in $(seq 0 49); do
    paplay --device=ovq_sink_$((1 + i % 4)) --property=application.name="Player $((i % 10))" \
      "$1" &
    players+=($!)
  done
  ovq_wait_for 30 sh -c '[ "$(pactl list short sink-inputs | wc -l)" -eq 50 ]'
}

measure() {  # label command...
  local label=$1 pid p0 x0 p1 x1
  shift
  setsid "$@" >"$OVQ_TMP/out" 2>&1 &
  pid=$!
  program_group=$pid
  ovq_wait_for 30 sh -c "xdotool search --onlyvisible --pid $pid | grep -q ."
  sleep 5
  p0=$(cpu_ns "$pid") x0=$(cpu_ns "$OVQ_PID_X")
  sleep 10
  p1=$(cpu_ns "$pid") x1=$(cpu_ns "$OVQ_PID_X")
  awk -v l="$label" -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v r="$(rss_mb "$pid")" \
    'BEGIN { printf "%-44s program %5.2f %%  X server %5.2f %%  sum %5.2f %%  rss %6.1f MB\n",
             l, p / 1e8, x / 1e8, (p + x) / 1e8, r }'
  stop_program
}

oviquel() {  # settings
  local copy
  copy=$(mktemp -d "$OVQ_TMP/oviquel.XXXXXX")
  cp "$bin/oviquel" "$bin"/*.ttf "$copy/"
  printf '%s' "$1" >"$copy/imgui.ini"
  echo "$copy/oviquel"
}

closed='[ApplicationSettings][ApplicationSettings]
autostart=0
'
open="$closed"
for i in 1 2 3 4; do open+="applicationsShown=sink:ovq_sink_$i"$'\n'; done

stop_players() {
  for p in "${players[@]}"; do kill "$p"; done
  ovq_wait_for 30 sh -c '[ "$(pactl list short sink-inputs | wc -l)" -eq 0 ]'
}

measure "Oviquel, no stream" "$(oviquel "$closed")"
play_all "$silence"
measure "Oviquel, 50 silent streams, rows closed" "$(oviquel "$closed")"
stop_players
play_all "$tone"
measure "Oviquel, 50 streams, rows closed" "$(oviquel "$closed")"
measure "Oviquel, 50 streams, rows open" "$(oviquel "$open")"
measure "pavucontrol Playback tab, 50 streams" pavucontrol -t 1
stop_players
