#!/usr/bin/env bash
# The program's tray icon in a real tray host, the Xfce panel's status tray,
# on the X server, session bus and sound server of scripts/test-env.sh: a
# middle click on the icon mutes and unmutes the default sink, and "Quit" in
# the menu the panel shows on a right click ends the program as "x" does.
# Usage: tray_host_test.sh <program>
set -uo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/services.sh"

OVQ_TMP=$(mktemp -d /tmp/oviquel-tray-host.XXXXXX)
work=$OVQ_TMP/program
# The panel's settings go where the bus's own xfconfd, started by the bus
# with its environment, reads them: test-env.sh's configuration folder.
trap 'ovq_stop_services; rm -rf "$OVQ_TMP"' EXIT

fail() {
  echo "FAILED: $*"
  echo "-- program output:"; cat "$work/out" "$work/err" 2>/dev/null
  exit 1
}

ovq_start_tray_host || fail "the panel did not take the watcher's name"

mkdir -p "$work"
cp "$program" "$(dirname "$program")"/*.ttf "$work/"
(cd "$work" && exec ./oviquel >out 2>err) &
pid=$!
OVQ_PIDS+=($pid)

items() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | grep -c "org.kde.StatusNotifierItem-$pid-"
}
ovq_wait_for 20 sh -c "[ \$(pactl list short sinks | wc -l) -gt 0 ]" || fail "no sound server"
ovq_wait_for 20 sh -c "$(declare -f items); pid=$pid; [ \$(items) -eq 1 ]" ||
  fail "the icon did not register with the panel"
# The panel lays its first item out at the left end of the bar.
ovq_wait_for 20 sh -c "xdotool search --onlyvisible --pid $pid | grep -q ." ||
  fail "the window did not show"
sleep_until() { ovq_wait_for 10 sh -c "$1"; }  # a condition, given as shell text

sink=$(pactl get-default-sink)
[ "$(pactl get-sink-mute "$sink")" = "Mute: no" ] || fail "the default sink starts muted"
# The panel may still be placing the icon: click until the mute comes.
muted() { [ "$(pactl get-sink-mute "$sink")" = "Mute: yes" ]; }
for _ in $(seq 20); do
  xdotool mousemove 12 1065 click 2
  if ovq_wait_for 1 sh -c "[ \"\$(pactl get-sink-mute $sink)\" = 'Mute: yes' ]"; then break; fi
done
muted || fail "a middle click on the icon did not mute $sink"
xdotool mousemove 12 1065 click 2
sleep_until "[ \"\$(pactl get-sink-mute $sink)\" = 'Mute: no' ]" ||
  fail "a second middle click did not unmute $sink"

# A right click: the panel asks the program for its menu and shows it; the
# last entry is "Quit".
before=$(xdotool search --onlyvisible --name . 2>/dev/null | sort)
xdotool mousemove 12 1065 click 3
sleep_until "[ \"\$(xdotool search --onlyvisible --name . 2>/dev/null | sort)\" != \"$before\" ]" ||
  fail "no menu came up on a right click"
xdotool key Up
xdotool key Return

status=
for _ in $(seq 100); do
  if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status=$?; break; fi
  sleep 0.1
done
[ -n "$status" ] || fail "\"Quit\" did not end the program"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -q "^\[ApplicationSettings\]\[ApplicationSettings\]" "$work/imgui.ini" ||
  fail "no settings written"
sleep_until "$(declare -f items); pid=$pid; [ \$(items) -eq 0 ]" || fail "the icon is still registered"
echo "passed"
