#!/usr/bin/env bash
# The program in a Wayland session, as an X11 client of XWayland under sway
# (headless), with its icon in the tray of sway's own bar, the shortcuts of a
# GlobalShortcuts portal of the tests' own (no real portal backend runs
# headless) and the sound server of scripts/test-env.sh:
# - the hotkeys are bound through the portal and the X server's keys are left
#   alone; the portal's show-or-hide shortcut hides the docked window and
#   brings it back with the focus;
# - the docked window is a floating tool window, which hides once the focus
#   moves away (another workspace) and comes back with the focus on the tray
#   icon's Activate; it fits on the output; the shortcut puts it away,
#   although sway refuses to iconify the window that has the focus.
# Headless sway has no pointer device, so the bar cannot be clicked: the test
# calls Activate as the bar does, at the icon's place at the bar's right end.
# Usage: wayland_session_test.sh PROGRAM KEY_GRABBER PORTAL
set -uo pipefail
program=$1 grabber=$2 portal=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/services.sh"

OVQ_TMP=$(mktemp -d /tmp/oviquel-wayland.XXXXXX)
work=$OVQ_TMP/program
trap 'ovq_stop_services; rm -rf "$OVQ_TMP"' EXIT

fail() {
  echo "FAILED: $*"
  echo "-- sway's view: $(in_sway 2>&1)"
  for f in "$work/out" "$work/err" "$OVQ_TMP/portal" "$OVQ_TMP/sway.log"; do
    [ -s "$f" ] && { echo "-- $f:"; tail -n 30 "$f"; }
  done
  exit 1
}

# The program's window as sway has it: floating, focused, x y width height.
in_sway() {
  swaymsg -r -t get_tree | jq -r --arg pid "${pid:-0}" '.. | objects | select(.pid? == ($pid | tonumber)) |
    "\(.type) \(.window_properties.window_type) focused=\(.focused) \(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height)"'
}
shown_with_focus() { in_sway | grep -q "^floating_con utility focused=true "; }
hidden() { [ -z "$(in_sway)" ] && [ -z "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ]; }
item() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems | grep -o "org.kde.StatusNotifierItem-$pid-[0-9]*"
}

ovq_start_sway || fail "sway did not come up with XWayland and its bar's tray"

mkfifo "$OVQ_TMP/activations"
"$portal" <"$OVQ_TMP/activations" >"$OVQ_TMP/portal" &
OVQ_PIDS+=($!)
exec 3>"$OVQ_TMP/activations"
ovq_wait_for 10 grep -qx ready "$OVQ_TMP/portal" || fail "the portal did not start"

mkdir -p "$work"
cp "$program" "$(dirname "$program")"/*.ttf "$work/"
printf '[ApplicationSettings][ApplicationSettings]\ndocked=1\nautostart=0\n' >"$work/imgui.ini"
(cd "$work" && exec ./oviquel >out 2>err) &
pid=$!
OVQ_PIDS+=($pid)

ovq_wait_for 20 item || fail "the icon did not register with sway's bar"
ovq_wait_for 20 shown_with_focus || fail "the docked window did not come up as a focused tool window"

# Hotkeys: the portal's, and none of the X server's.
ovq_wait_for 10 grep -qx "bound hotkey-3 CTRL+SHIFT+F12" "$OVQ_TMP/portal" ||
  fail "the show-or-hide shortcut was not bound through the portal"
! grep -q "hotkeys are unavailable" "$work/out" || fail "said hotkeys were unavailable"
! "$grabber" held F12 control+shift || fail "the program grabbed the X server's keys"

# The focus moves to another workspace: the docked window gets out of the way.
swaymsg -q workspace 2 || fail "swaymsg could not switch workspaces"
ovq_wait_for 10 hidden || fail "the docked window stayed after losing the focus"

# The bar's Activate, at the icon's place; the window comes up on the
# workspace in front, with the focus, within the output.
service=$(item)
dbus-send --session --print-reply --dest="$service" /StatusNotifierItem \
  org.kde.StatusNotifierItem.Activate int32:1908 int32:10 >/dev/null || fail "Activate failed"
ovq_wait_for 10 shown_with_focus || fail "Activate did not bring the window back with the focus"
read -r _ _ _ x y w h < <(in_sway)
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1920 ] && [ $((y + h)) -le 1080 ] ||
  fail "the window does not fit on the output"

# The portal's show-or-hide shortcut puts the window in front away, and
# brings it back with the focus.
echo "activate hotkey-3" >&3
ovq_wait_for 10 hidden || fail "the shortcut did not hide the window in front"
echo "activate hotkey-3" >&3
ovq_wait_for 10 shown_with_focus || fail "the shortcut did not bring the window back with the focus"
echo "passed"
