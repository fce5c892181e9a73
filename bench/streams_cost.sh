#!/usr/bin/env bash
# What the application rows cost: 50 playback streams (paplay of a tone, ten
# applications of five streams each) over 4 virtual sinks, on a private
# session (bench/lib/bench_session.sh). Each round measures in turn, over 10 s
# each, CPU of the program and of the X server (whose work every presented
# frame is) and the program's resident memory:
#   Oviquel with no stream at all (the sinks idle, the meters still),
#   Oviquel with the 50 streams played by a client it does not list,
#   Oviquel with the 50 streams and every endpoint's rows closed,
#   Oviquel with the 50 streams and every endpoint's rows open,
#   pavucontrol on its Playback tab with the 50 streams,
# then times how long a new stream takes to show as a row (bench/
# event_to_screen.cpp, "stream").
#
# The closed rows are weighed against the same sound with no row to show: a
# sink that plays moves its endpoint's meter, which costs frames whoever
# plays. So the streams of the second case are the very same players, tones
# and sinks, only they call themselves by the program's own application id,
# which it leaves out of its lists as it does its own meters; what the
# third case costs above the second is what listing the streams costs.
#
# The tone is 440 Hz with its level rising and falling twice a second, at
# -24 dB, so that a dozen of them mixed into one sink stay below full scale
# (a clipped meter stands still and would cost nothing).
#
# Prints each case's median over the rounds, with min-max.
# Usage: bench/streams_cost.sh [ROUNDS]   (3 by default; about 2 minutes each;
#        0: only the new stream's time)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${1:-3}
build=${OVIQUEL_BENCH_BUILD:-build/bench}
command -v pavucontrol >/dev/null || apt-get install -y pavucontrol >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVIQUEL_BENCH=ON -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build "$build" --target oviquel oviquel_fonts event_to_screen >/dev/null
bin=$(cd "$build/bin" && pwd)

source bench/lib/bench_session.sh
bench_start_session
ovq_start_pulse 4 2
tone=$OVQ_TMP/tone.wav
sox -q -n -r 44100 -c 2 -b 16 "$tone" synth 600 sine 440 tremolo 2 100 gain -24
silence=$OVQ_TMP/silence.wav
sox -q -n -r 44100 -c 2 -b 16 "$silence" synth 600 sine 440 vol 0
results=$OVQ_TMP/results

cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ total += $1 } END { printf "%.0f\n", total }'
}
rss_mb() {
  awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' /proc/"$1"/status
}

players=()
play_all() {  # sound file, extra paplay arguments...
  local file=$1
  shift
  players=()
  for i in $(seq 0 49); do
    paplay --device=ovq_sink_$((1 + i % 4)) --property=application.name="Player $((i % 10))" \
      "$@" "$file" &
    players+=($!)
    # Fifty connections at once overflow the server's queue of them.
    sleep 0.05
  done
  ovq_wait_for 30 sh -c '[ "$(pactl list short sink-inputs | wc -l)" -eq 50 ]'
}
stop_players() {
  # A player the server dropped under load has ended already.
  for p in "${players[@]}"; do kill "$p" 2>/dev/null || true; done
  ovq_wait_for 30 sh -c '[ "$(pactl list short sink-inputs | wc -l)" -eq 0 ]'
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
  printf '%s\t%s\t%s\t%s\n' "$label" "$((p1 - p0))" "$((x1 - x0))" "$(rss_mb "$pid")" >>"$results"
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

labels=("a. Oviquel, no stream" "b. Oviquel, 50 streams it does not list"
  "c. Oviquel, 50 streams, rows closed" "d. Oviquel, 50 streams, rows open"
  "e. pavucontrol Playback tab, 50 streams")
for round in $(seq "$rounds"); do
  echo "round $round of $rounds" >&2
  measure "${labels[0]}" "$(oviquel "$closed")"
  play_all "$tone" --property=application.id=oviquel
  measure "${labels[1]}" "$(oviquel "$closed")"
  stop_players
  play_all "$tone"
  measure "${labels[2]}" "$(oviquel "$closed")"
  measure "${labels[3]}" "$(oviquel "$open")"
  measure "${labels[4]}" pavucontrol -t 1
  stop_players
done

# A new stream, silent so that only its row changes the window, beside 50
# silent ones on the same sink's rows, open.
play_all "$silence"
export OVQ_STREAM_PLAYER="paplay --device=ovq_sink_1 --property=application.name=Newcomer $silence"
latency=$("$bin/event_to_screen" stream 10 "$(oviquel "$open")") || latency="no figure (see above)"
stop_players
echo "A new stream to its row on screen, ms (median, then each of 10): $latency"
[ "$rounds" -gt 0 ] || exit 0

summary() {  # column (2 program, 3 X server, 4 rss, sum: program + X server) scale
  awk -F'\t' -v col="$1" -v scale="$2" '
    { v = col == "sum" ? ($2 + $3) : $col; values[$1] = values[$1] " " v / scale }
    END {
      for (label in values) {
        n = split(values[label], list, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
          if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
        median = n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
        printf "%s\t%.2f (%.2f-%.2f)\n", label, median, list[1], list[n]
      }
    }' "$results" | sort
}
echo "Medians of $rounds rounds (min-max); CPU in % of one core over 10 s:"
join -t $'\t' <(summary 2 1e8) <(summary 3 1e8) | join -t $'\t' - <(summary sum 1e8) |
  join -t $'\t' - <(summary 4 1) |
  awk -F'\t' 'BEGIN { printf "%-42s %-20s %-20s %-20s %s\n", "", "program", "X server", "sum", "RSS, MB" }
              { printf "%-42s %-20s %-20s %-20s %s\n", $1, $2, $3, $4, $5 }'
awk -F'\t' '{ s = ($2 + $3); sums[$1] = sums[$1] " " s }
  END {
    for (label in sums) {
      n = split(sums[label], list, " ")
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
        if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
      median[substr(label, 1, 1)] = n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
    }
    printf "open rows / pavucontrol: %.2f; rows closed / streams not listed: %.2f\n",
      median["d"] / median["e"], median["c"] / median["b"]
  }' "$results"
