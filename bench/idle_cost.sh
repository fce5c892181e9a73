#!/usr/bin/env bash
# What Oviquel costs while it sits on the screen, beside the desktop's own
# mixer (pavucontrol -t 3), side by side on the same private servers: a
# session bus, Xvfb with openbox and lavapipe, and PulseAudio with
#   scenario A: 3 virtual sinks and 2 virtual sources,
#   scenario B: 32 virtual sinks and 2 virtual sources,
#   scenario C: 128 virtual sinks and 2 virtual sources,
# run in turn A B C A B C ... for PAIRS rounds. The sound server loads
# module-suspend-on-idle, as desktops do, and may open enough files for 128
# sinks. In each scenario both programs are started in turn and measured from
# outside:
#   start to window mapped, and to every meter live (one record stream of the
#   process per endpoint on the server);
#   resident memory 5 s after the window appears, beside that of the bare
#   window host (GLFW, Vulkan and Dear ImGui with nothing in it);
#   CPU of the program, of the X server and of the sound server over 10 s
#   shown with silent endpoints, over 10 s shown with a tone playing into one
#   sink (its level rising and falling twice a second, so its meter moves on
#   every sample), and over 10 s minimised; the X server's share is the
#   program's too, since every presented frame is the X server's work to show;
#   the sound server's over 5 s shown and silent without module-suspend-on-idle;
#   and the server's own idle figure with no client, with and without it.
# Prints a table of medians with min-max and the ratio Oviquel / pavucontrol;
# the ratio of "program + X server" is that of the per-run sums.
# Usage: bench/idle_cost.sh [PAIRS]   (5 by default; about 8 minutes a round)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
pairs=${1:-5}
build=${OVIQUEL_BENCH_BUILD:-build/bench}

bash scripts/install-deps.sh >/dev/null
command -v pavucontrol >/dev/null || apt-get install -y pavucontrol >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVIQUEL_BENCH=ON -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build "$build" --target oviquel oviquel_fonts bare_window startup_probe >/dev/null
bin=$(cd "$build/bin" && pwd)
probe=$bin/startup_probe

source bench/lib/bench_session.sh
bench_start_session
results=${OVIQUEL_BENCH_RESULTS:-$build/idle_cost.tsv}
: >"$results"
tone=$OVQ_TMP/tone.wav
sox -q -n -r 44100 -c 2 -b 16 "$tone" synth 20 sine 440 tremolo 2 100 gain -3

# CPU time of every thread of a process so far, in nanoseconds.
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ total += $1 } END { printf "%.0f\n", total }'
}

record() {  # scenario program metric value
  printf '%s\t%s\t%s\t%s\n' "$@" >>"$results"
}

percent() {  # ns-before ns-after seconds: percent of one core
  awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.2f", (b - a) / (s * 1e7) }'
}

# The program's, the X server's and the sound server's CPU over 10 s.
measure_cpu() {  # scenario program state pid
  local p0 x0 s0 p1 x1 s1 program xserver
  p0=$(cpu_ns "$4") x0=$(cpu_ns "$OVQ_PID_X") s0=$(cpu_ns "$OVQ_PID_PULSE")
  sleep 10
  p1=$(cpu_ns "$4") x1=$(cpu_ns "$OVQ_PID_X") s1=$(cpu_ns "$OVQ_PID_PULSE")
  program=$(percent "$p0" "$p1" 10) xserver=$(percent "$x0" "$x1" 10)
  record "$1" "$2" "cpu $3, program" "$program"
  record "$1" "$2" "cpu $3, x server" "$xserver"
  record "$1" "$2" "cpu $3, sum" "$(awk -v a="$program" -v b="$xserver" 'BEGIN { printf "%.2f", a + b }')"
  record "$1" "$2" "cpu $3, server" "$(percent "$s0" "$s1" 10)"
}

# The sound server's CPU over 5 s as it would be without suspend-on-idle.
measure_unsuspended() {  # scenario program state
  local s0 s1
  pactl unload-module module-suspend-on-idle
  sleep 1
  s0=$(cpu_ns "$OVQ_PID_PULSE")
  sleep 5
  s1=$(cpu_ns "$OVQ_PID_PULSE")
  record "$1" "$2" "cpu $3, server unsuspended" "$(percent "$s0" "$s1" 5)"
  pactl load-module module-suspend-on-idle >/dev/null
}

# Endpoints nobody plays to or records from are suspended after 5 s, as on a
# desktop; waits until the endpoints idle meanwhile can have been suspended.
suspend_idle() {
  pactl load-module module-suspend-on-idle >/dev/null
  sleep 6
}

rss_mb() {
  awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' /proc/"$1"/status
}

# Starts a program under the probe; sets pid, window, mapped_ms, live_ms.
start_measured() {  # meters command...
  local line
  line=$("$probe" "$@") || { echo "startup probe failed for: ${*:2}" >&2; exit 1; }
  read -r pid window mapped_ms live_ms <<<"$line"
  program_group=$pid
  # 5 s after the window appeared.
  sleep "$(awk -v m="$mapped_ms" -v l="$live_ms" 'BEGIN { d = 5 - (l > m ? l - m : 0) / 1000; print (d > 0 ? d : 0) }')"
}

run_program() {  # scenario name meters command...
  local scenario=$1 name=$2 player
  shift 2
  start_measured "$@"
  record "$scenario" "$name" "start to window mapped" "$mapped_ms"
  record "$scenario" "$name" "start to every meter live" "$live_ms"
  record "$scenario" "$name" "rss" "$(rss_mb "$pid")"
  measure_cpu "$scenario" "$name" "shown, silent" "$pid"
  measure_unsuspended "$scenario" "$name" "shown, silent"
  paplay --device=ovq_sink_1 "$tone" &
  player=$!
  # The endpoints left idle by the tone are suspended again meanwhile.
  sleep 6
  measure_cpu "$scenario" "$name" "shown, tone" "$pid"
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  xdotool windowminimize "$window"
  # Long enough for meters that close when nobody reads them, and for the
  # endpoints to be suspended then.
  sleep 6
  measure_cpu "$scenario" "$name" "minimised" "$pid"
  stop_program
}

run_bare() {  # scenario
  start_measured 0 "$bin/bare_window"
  record "$1" "bare window" "rss" "$(rss_mb "$pid")"
  stop_program
}

run_scenario() {  # name sinks sources
  local scenario=$1 endpoints=$(($2 + $3)) copy s0 s1
  ovq_start_pulse "$2" "$3"
  sleep 2
  s0=$(cpu_ns "$OVQ_PID_PULSE")
  sleep 5
  s1=$(cpu_ns "$OVQ_PID_PULSE")
  record "$scenario" "no client" "server alone unsuspended" "$(percent "$s0" "$s1" 5)"
  suspend_idle
  s0=$(cpu_ns "$OVQ_PID_PULSE")
  sleep 10
  s1=$(cpu_ns "$OVQ_PID_PULSE")
  record "$scenario" "no client" "server alone" "$(percent "$s0" "$s1" 10)"

  # A fresh copy each time, so that no run finds another's "imgui.ini".
  copy=$(mktemp -d "$OVQ_TMP/oviquel.XXXXXX")
  cp "$bin/oviquel" "$bin"/*.ttf "$copy/"
  # Oviquel meters only the rows in view: with more endpoints than fit on
  # this 1080-pixel screen, "every meter live" counts 30 of them.
  local meters=$endpoints
  if [ "$endpoints" -gt 40 ]; then meters=30; fi
  run_program "$scenario" Oviquel "$meters" "$copy/oviquel"
  run_program "$scenario" pavucontrol "$endpoints" pavucontrol -t 3
  run_bare "$scenario"

  kill "$OVQ_PID_PULSE"
  ovq_wait_for 10 sh -c "! kill -0 $OVQ_PID_PULSE"
}

for ((pair = 1; pair <= pairs; pair++)); do
  echo "round $pair of $pairs" >&2
  run_scenario A 3 2
  run_scenario B 32 2
  run_scenario C 128 2
done

# median (min-max) of one series.
summary() {  # scenario program metric
  awk -F'\t' -v s="$1" -v p="$2" -v m="$3" '$1 == s && $2 == p && $3 == m { print $4 }' "$results" |
    sort -g | awk '{ v[NR] = $1 } END {
      if (NR == 0) exit
      med = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%s %s %s\n", med, v[1], v[NR] }'
}

cell() {  # median min max unit-format
  [ -n "$1" ] || { echo "-"; return; }
  awk -v a="$1" -v b="$2" -v c="$3" -v f="$4" 'BEGIN { printf f " (" f "–" f ")", a, b, c }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print (a > 0 ? "∞" : "–") }'
}

# Our memory above the bare window's, run by run.
paste <(awk -F'\t' '$2 == "Oviquel" && $3 == "rss" { print $1 "\t" $4 }' "$results") \
  <(awk -F'\t' '$2 == "bare window" && $3 == "rss" { print $4 }' "$results") |
  awk -F'\t' '{ printf "%s\tOviquel\tabove bare\t%.1f\n", $1, $2 - $3 }' >>"$results"

printf '\n| %s | %s | %s | %s |\n|---|---|---|---|\n' "Measure" "Oviquel" "pavucontrol" "Oviquel / pavucontrol"
for scenario in A B C; do
  case $scenario in
  A) printf '| **A: 3 sinks, 2 sources** | | | |\n' ;;
  B) printf '| **B: 32 sinks, 2 sources** | | | |\n' ;;
  C) printf '| **C: 128 sinks, 2 sources** | | | |\n' ;;
  esac
  while IFS='|' read -r metric label format; do
    om="" pm=""
    read -r om omin omax <<<"$(summary "$scenario" Oviquel "$metric")" || true
    read -r pm pmin pmax <<<"$(summary "$scenario" pavucontrol "$metric")" || true
    printf '| %s | %s | %s | %s |\n' "$label" "$(cell "${om:-}" "${omin:-}" "${omax:-}" "$format")" \
      "$(cell "${pm:-}" "${pmin:-}" "${pmax:-}" "$format")" \
      "$( [ -n "${om:-}" ] && [ -n "${pm:-}" ] && ratio "$om" "$pm" || echo "–")"
  done <<'EOF'
start to window mapped|start → window mapped, ms|%.0f
start to every meter live|start → every meter live, ms|%.0f
rss|RSS 5 s after the window appears, MB|%.1f
above bare|RSS above the bare window's, MB|%.1f
cpu shown, silent, program|CPU shown, silent: program, %|%.2f
cpu shown, silent, x server|CPU shown, silent: X server, %|%.2f
cpu shown, silent, sum|**CPU shown, silent: program + X server, %**|%.2f
cpu shown, silent, server|CPU shown, silent: sound server, %|%.2f
cpu shown, silent, server unsuspended|CPU shown, silent: sound server without suspend-on-idle, %|%.2f
cpu shown, tone, program|CPU shown, tone into one sink: program, %|%.2f
cpu shown, tone, x server|CPU shown, tone into one sink: X server, %|%.2f
cpu shown, tone, sum|**CPU shown, tone into one sink: program + X server, %**|%.2f
cpu shown, tone, server|CPU shown, tone into one sink: sound server, %|%.2f
cpu minimised, program|CPU minimised: program, %|%.2f
cpu minimised, x server|CPU minimised: X server, %|%.2f
cpu minimised, sum|**CPU minimised: program + X server, %**|%.2f
cpu minimised, server|CPU minimised: sound server, %|%.2f
EOF
  read -r bm bmin bmax <<<"$(summary "$scenario" "bare window" rss)" || true
  printf '| bare window host: RSS, MB | %s | | |\n' "$(cell "$bm" "$bmin" "$bmax" "%.1f")"
  read -r im imin imax <<<"$(summary "$scenario" "no client" "server alone")" || true
  printf '| sound server with no client: CPU, %% | %s | | |\n' "$(cell "$im" "$imin" "$imax" "%.2f")"
  read -r im imin imax <<<"$(summary "$scenario" "no client" "server alone unsuspended")" || true
  printf '| the same without suspend-on-idle: CPU, %% | %s | | |\n' "$(cell "$im" "$imin" "$imax" "%.2f")"
done
echo
echo "$pairs rounds; every figure in $results" >&2
