#!/usr/bin/env bash
# What Oviquel costs while it sits on the screen, beside the desktop's own
# mixer (pavucontrol -t 3), side by side on the same private servers: a
# session bus, Xvfb with openbox and lavapipe, and PulseAudio with
#   scenario A: 3 virtual sinks and 2 virtual sources,
#   scenario B: 32 virtual sinks and 2 virtual sources,
# run in turn A B A B ... for PAIRS pairs. In each scenario both programs are
# started in turn and measured from outside:
#   start to window mapped, and to every meter live (one record stream of the
#   process per endpoint on the server);
#   resident memory 5 s after the window appears, beside that of the bare
#   window host (GLFW, Vulkan and Dear ImGui with nothing in it);
#   CPU of the program and of the sound server over 10 s shown with silent
#   endpoints, over 10 s shown with a tone playing into one sink (its level
#   rising and falling twice a second, so its meter moves on every sample),
#   and over 10 s minimised; and the server's own idle figure with no client.
# Prints a table of medians with min-max and the ratio Oviquel / pavucontrol.
# Usage: bench/idle_cost.sh [PAIRS]   (5 by default; about 3 minutes a pair)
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

source scripts/lib/services.sh
program_group=""
finish() {
  if [ -n "$program_group" ]; then kill -KILL -- "-$program_group" 2>/dev/null || true; fi
  ovq_stop_services
}
trap finish EXIT
ovq_private_home
ovq_start_bus
ovq_start_x
# GTK's accessibility bridge would look for a bus of its own.
export NO_AT_BRIDGE=1
results=${OVIQUEL_BENCH_RESULTS:-$build/idle_cost.tsv}
: >"$results"
tone=$OVQ_TMP/tone.wav
sox -q -n -r 44100 -c 2 -b 16 "$tone" synth 16 sine 440 tremolo 2 100 gain -3

# CPU time of every thread of a process so far, in nanoseconds.
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ total += $1 } END { printf "%.0f\n", total }'
}

record() {  # scenario program metric value
  printf '%s\t%s\t%s\t%s\n' "$@" >>"$results"
}

# The program's and the server's CPU over 10 s, in percent of one core.
measure_cpu() {  # scenario program state pid
  local p0 s0 p1 s1
  p0=$(cpu_ns "$4") s0=$(cpu_ns "$OVQ_PID_PULSE")
  sleep 10
  p1=$(cpu_ns "$4") s1=$(cpu_ns "$OVQ_PID_PULSE")
  record "$1" "$2" "cpu $3, program" "$(awk -v a="$p0" -v b="$p1" 'BEGIN { printf "%.2f", (b - a) / 1e8 }')"
  record "$1" "$2" "cpu $3, server" "$(awk -v a="$s0" -v b="$s1" 'BEGIN { printf "%.2f", (b - a) / 1e8 }')"
}

rss_mb() {
  awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' /proc/"$1"/status
}

stop_program() {
  kill -TERM -- "-$program_group" 2>/dev/null || true
  ovq_wait_for 10 sh -c "! kill -0 $program_group" || kill -KILL -- "-$program_group" 2>/dev/null || true
  program_group=""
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
  paplay --device=ovq_sink_1 "$tone" &
  player=$!
  sleep 2
  measure_cpu "$scenario" "$name" "shown, tone" "$pid"
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  xdotool windowminimize "$window"
  # Long enough for meters that close when nobody reads them.
  sleep 3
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
  sleep 10
  s1=$(cpu_ns "$OVQ_PID_PULSE")
  record "$scenario" "no client" "server alone" "$(awk -v a="$s0" -v b="$s1" 'BEGIN { printf "%.2f", (b - a) / 1e8 }')"

  # A fresh copy each time, so that no run finds another's "imgui.ini".
  copy=$(mktemp -d "$OVQ_TMP/oviquel.XXXXXX")
  cp "$bin/oviquel" "$bin"/*.ttf "$copy/"
  run_program "$scenario" Oviquel "$endpoints" "$copy/oviquel"
  run_program "$scenario" pavucontrol "$endpoints" pavucontrol -t 3
  run_bare "$scenario"

  kill "$OVQ_PID_PULSE"
  ovq_wait_for 10 sh -c "! kill -0 $OVQ_PID_PULSE"
}

for ((pair = 1; pair <= pairs; pair++)); do
  echo "pair $pair of $pairs" >&2
  run_scenario A 3 2
  run_scenario B 32 2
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
for scenario in A B; do
  case $scenario in
  A) printf '| **A: 3 sinks, 2 sources** | | | |\n' ;;
  B) printf '| **B: 32 sinks, 2 sources** | | | |\n' ;;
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
cpu shown, silent, server|CPU shown, silent: sound server, %|%.2f
cpu shown, tone, program|CPU shown, tone into one sink: program, %|%.2f
cpu shown, tone, server|CPU shown, tone into one sink: sound server, %|%.2f
cpu minimised, program|CPU minimised: program, %|%.2f
cpu minimised, server|CPU minimised: sound server, %|%.2f
EOF
  read -r bm bmin bmax <<<"$(summary "$scenario" "bare window" rss)" || true
  printf '| bare window host: RSS, MB | %s | | |\n' "$(cell "$bm" "$bmin" "$bmax" "%.1f")"
  read -r im imin imax <<<"$(summary "$scenario" "no client" "server alone")" || true
  printf '| sound server with no client: CPU, %% | %s | | |\n' "$(cell "$im" "$imin" "$imax" "%.2f")"
done
echo
echo "$pairs pairs; every figure in $results" >&2
