#!/usr/bin/env bash
# The docked window beside a real tray host, the Xfce panel's status tray, on
# the X server, session bus and sound server of scripts/test-env.sh: a click
# on the icon in the panel along the bottom brings the window up in the
# bottom-right corner of the work area; the panel moved to the top (as its
# preferences do), a click brings it up top-right under the panel; "Show"
# from the panel's menu, which has no position, uses that corner again.
# Usage: flyout_host_test.sh <program>
set -uo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/services.sh"

OVQ_TMP=$(mktemp -d /tmp/oviquel-flyout-host.XXXXXX)
work=$OVQ_TMP/program
trap 'ovq_stop_services; rm -rf "$OVQ_TMP"' EXIT

fail() {
  echo "FAILED: $*"
  echo "-- window: $(geometry 2>&1); work area: $(work_area 2>&1)"
  echo "-- program output:"; cat "$work/out" "$work/err" 2>/dev/null
  exit 1
}

ovq_start_tray_host || fail "the panel did not take the watcher's name"

mkdir -p "$work"
cp "$program" "$(dirname "$program")"/*.ttf "$work/"
printf '[ApplicationSettings][ApplicationSettings]\ndocked=1\nautostart=0\n' >"$work/imgui.ini"
(cd "$work" && exec ./oviquel >out 2>err) &
pid=$!
OVQ_PIDS+=($pid)

window() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1; }
# x y width height of the program's window while it is shown.
geometry() {
  local id
  id=$(window)
  [ -n "$id" ] || return 1
  xdotool getwindowgeometry --shell "$id" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=//p' | tr '\n' ' '; echo
}
# x y width height of the window manager's work area.
work_area() { xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4; }
at_bottom_right() {
  local x y w h ax ay aw ah
  read -r x y w h < <(geometry) || return 1
  read -r ax ay aw ah < <(work_area)
  [ $((x + w)) -eq $((ax + aw)) ] && [ $((y + h)) -eq $((ay + ah)) ]
}
at_top_right() {
  local x y w h ax ay aw ah
  read -r x y w h < <(geometry) || return 1
  read -r ax ay aw ah < <(work_area)
  [ $((x + w)) -eq $((ax + aw)) ] && [ "$y" -eq "$ay" ] && [ "$ay" -gt 0 ]
}
hidden() { [ -z "$(window)" ]; }
# Escape puts the docked window away, as its "-" button does; the panel's
# move may have taken the focus.
put_away() {
  xdotool windowactivate --sync "$(window)" key Escape
  ovq_wait_for 10 hidden || fail "Escape did not hide the docked window"
}
# The panel may still be placing the icon: click until the window comes.
click_icon() {  # x y
  for _ in $(seq 20); do
    xdotool mousemove "$1" "$2" click 1
    if ovq_wait_for 1 sh -c "xdotool search --onlyvisible --pid $pid | grep -q ."; then return 0; fi
  done
  fail "a click on the icon at ($1, $2) did not bring the window up"
}

ovq_wait_for 20 sh -c "[ \$(pactl list short sinks | wc -l) -gt 0 ]" || fail "no sound server"
ovq_wait_for 20 sh -c "xdotool search --onlyvisible --pid $pid | grep -q ." ||
  fail "the window did not show"
ovq_wait_for 10 at_bottom_right || fail "the docked window did not start bottom-right"

# The panel's first item sits at the left end of the bar.
put_away
click_icon 12 1065
ovq_wait_for 10 at_bottom_right || fail "a click on the bottom panel did not bring it bottom-right"

xfconf-query -c xfce4-panel -p /panels/panel-1/position -s "p=6;x=960;y=15" ||
  fail "the panel's position could not be set"
ovq_wait_for 10 sh -c "[ \"\$(xprop -root _NET_WORKAREA | sed 's/.*= //' | cut -d, -f2)\" -gt 0 ]" ||
  fail "the panel did not move to the top"
put_away
click_icon 12 15
ovq_wait_for 10 at_top_right || fail "a click on the top panel did not bring it top-right under it"

# "Show" is the menu's first entry.
put_away
before=$(xdotool search --onlyvisible --name . 2>/dev/null | sort)
xdotool mousemove 12 15 click 3
ovq_wait_for 10 sh -c "[ \"\$(xdotool search --onlyvisible --name . 2>/dev/null | sort)\" != \"$before\" ]" ||
  fail "no menu came up on a right click"
xdotool key Down
xdotool key Return
ovq_wait_for 10 sh -c "xdotool search --onlyvisible --pid $pid | grep -q ." ||
  fail "\"Show\" did not bring the window up"
ovq_wait_for 10 at_top_right || fail "\"Show\" did not use the corner of the last click"
echo "passed"
