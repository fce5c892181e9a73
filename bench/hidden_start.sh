#!/usr/bin/env bash
# What a copy started at logon costs while it waits in the tray, beside
# pasystray (a tray volume applet, which lives in the tray alone), and how
# long its first show takes, on private servers: a session bus, Xvfb with
# openbox and lavapipe, the Xfce panel as the tray host, PulseAudio with 3
# null sinks and 2 null sources.
#   For ROUNDS rounds, Oviquel started with --hidden and pasystray in turn:
#   resident memory (VmRSS) and proportional set size (Pss) 5 s after the
#   icon is up, and CPU over the next 10 s; for Oviquel also the memory 5 s
#   after its window was first shown.
#   For SHOWS copies started hidden, each new: a left click on the tray icon,
#   and for SHOWS more the show hotkey (Ctrl+Shift+F12), to the window mapped
#   and to the first frame drawn into it (X Damage).
# Prints medians with min-max.
# Usage: bench/hidden_start.sh [ROUNDS] [SHOWS]   (3 and 10 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${1:-3}
shows=${2:-10}
build=${OVIQUEL_BENCH_BUILD:-build/bench}

bash scripts/install-deps.sh >/dev/null
command -v pasystray >/dev/null || apt-get install -y pasystray >/dev/null
command -v xfce4-panel >/dev/null || apt-get install -y xfce4-panel >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVIQUEL_BENCH=ON -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build "$build" --target oviquel oviquel_fonts first_show >/dev/null
bin=$(cd "$build/bin" && pwd)

source bench/lib/bench_session.sh
bench_start_session
ovq_start_pulse 3 2
ovq_start_tray_host
results=${OVIQUEL_BENCH_RESULTS:-$build/hidden_start.tsv}
: >"$results"

record() {  # program metric value
  printf '%s\t%s\t%s\n' "$@" >>"$results"
}
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ total += $1 } END { printf "%.0f\n", total }'
}
rss_mb() {
  awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' /proc/"$1"/status
}
pss_mb() {
  awk '/^Pss:/ { printf "%.1f", $2 / 1024 }' /proc/"$1"/smaps_rollup
}
measure_waiting() {  # program pid
  local c0 c1
  record "$1" "RSS waiting in the tray, MB" "$(rss_mb "$2")"
  record "$1" "PSS waiting in the tray, MB" "$(pss_mb "$2")"
  c0=$(cpu_ns "$2")
  sleep 10
  c1=$(cpu_ns "$2")
  record "$1" "CPU waiting in the tray, %" "$(awk -v a="$c0" -v b="$c1" 'BEGIN { printf "%.3f", (b - a) / 1e8 }')"
}

# The icon is registered with the panel's watcher under the process's id.
registered() {  # pid
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | grep -q "org.kde.StatusNotifierItem-$1-"
}

# A fresh copy (its own settings and single-instance claim), started hidden
# in a process group of its own; sets pid.
start_hidden() {
  local copy
  copy=$(mktemp -d "$OVQ_TMP/copy.XXXXXX")
  cp "$bin/oviquel" "$bin"/*.ttf "$copy/"
  setsid "$copy/oviquel" --hidden >"$copy/out" 2>&1 &
  pid=$!
  program_group=$pid
  ovq_wait_for 20 registered "$pid" || { echo "the tray icon did not register" >&2; exit 1; }
}

for ((round = 1; round <= rounds; round++)); do
  echo "round $round of $rounds" >&2
  start_hidden
  sleep 5
  measure_waiting oviquel "$pid"
  window=$(xdotool search --pid "$pid" --name '^Oviquel$' | head -n 1)
  "$bin/first_show" "$window" click 12 1065 >/dev/null || { echo "no first show" >&2; exit 1; }
  sleep 5
  record oviquel "RSS 5 s after the first show, MB" "$(rss_mb "$pid")"
  record oviquel "PSS 5 s after the first show, MB" "$(pss_mb "$pid")"
  stop_program

  setsid pasystray >"$OVQ_TMP/pasystray.out" 2>&1 &
  pid=$!
  program_group=$pid
  ovq_wait_for 20 sh -c "pactl list clients | grep -q 'application.process.id = \"$pid\"'" ||
    { echo "pasystray did not connect to the sound server" >&2; exit 1; }
  sleep 5
  measure_waiting pasystray "$pid"
  stop_program
done

first_show() {  # what how...
  local line
  start_hidden
  # Its loop is waiting by then.
  sleep 1
  window=$(xdotool search --pid "$pid" --name '^Oviquel$' | head -n 1)
  line=$("$bin/first_show" "$window" "${@:2}") || { echo "no first show" >&2; exit 1; }
  read -r mapped frame <<<"$line"
  record oviquel "$1 to window mapped, ms" "$mapped"
  record oviquel "$1 to first frame, ms" "$frame"
  stop_program
}
for ((show = 1; show <= shows; show++)); do
  first_show "tray click" click 12 1065
  first_show "show hotkey" hotkey
done

awk -F '\t' '
  { key = $2 "\t" $1; values[key] = values[key] " " $3; if (!(($2) in seen)) { seen[$2]; order[++n] = $2 } }
  function median(list,   a, m, i, j, t) {
    m = split(list, a, " ")
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return sprintf("%.2f (%.2f–%.2f)", (m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2), a[1], a[m])
  }
  END {
    print "| Measure | Oviquel --hidden | pasystray |"
    print "|---|---|---|"
    for (i = 1; i <= n; i++) {
      o = ((order[i] "\toviquel") in values) ? median(values[order[i] "\toviquel"]) : "-"
      p = ((order[i] "\tpasystray") in values) ? median(values[order[i] "\tpasystray"]) : "-"
      print "| " order[i] " | " o " | " p " |"
    }
  }' "$results"
echo "$rounds rounds, $shows first shows; every figure in $results"
