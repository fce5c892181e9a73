#!/usr/bin/env bash
# The tray icon's picture and the wheel in a real tray host, the Xfce panel's
# status tray, on an X server and session bus of the test's own and the
# sound server of scripts/test-env.sh, with the real settings portal (xdg-desktop-portal and
# its GTK backend, which reads GSettings through dconf): Debian 12's portal
# answers Read but not ReadOne, so this is the older-portal path.
# Usage: tray_host_icon_test.sh <program> <case> [screenshot folder]
#   level:        IconName and IconPixmap follow the default sink's volume and
#                 mute (read on the bus), the panel shows the change (two
#                 screenshots of the panel); the pixmaps are a dark panel's
#                 without a portal, turn to a light panel's when the portal
#                 starts with a light scheme, and back when it changes.
#   wheel_show:   wheel up over the icon raises the volume and wheel down
#                 lowers it; the hidden docked window's icon still follows a
#                 mute; "Show" in the panel's menu brings the window back as
#                 a tool window.
set -uo pipefail
program=$1
case=$2
shots=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/services.sh"

OVQ_TMP=$(mktemp -d /tmp/oviquel-tray-icon.XXXXXX)
work=$OVQ_TMP/program
trap 'ovq_stop_services; rm -rf "$OVQ_TMP"' EXIT

fail() {
  echo "FAILED: $*"
  echo "-- program output:"; cat "$work/out" "$work/err" 2>/dev/null
  exit 1
}

# An X server and a session bus of this test's own: the wheel case replaces
# the window manager, which later tests on a shared server would miss; what
# the bus starts on demand (the portal, its backend, dconf) sees this
# environment, with the display and a desktop the GTK backend serves (GNOME).
export XDG_CURRENT_DESKTOP=GNOME
ovq_start_x || fail "no X server"
ovq_start_bus
# The user prefers light; no portal runs yet (the program does not start one).
gsettings set org.gnome.desktop.interface color-scheme prefer-light || fail "gsettings"

if [ "$case" = wheel_show ]; then
  # The panel reads a wheel notch as such only under Xfwm4; under any other
  # window manager it asks for smooth-scroll deltas alone, which the X
  # server's test pointer never has. Xfwm4 takes over from this test's
  # openbox.
  xfwm4 --replace --compositor=off >"$OVQ_TMP/xfwm4.log" 2>&1 &
  OVQ_PIDS+=($!)
  ovq_wait_for 20 sh -c 'xprop -id "$(xprop -root _NET_SUPPORTING_WM_CHECK | grep -o "0x[0-9a-f]*")" \
    _NET_WM_NAME | grep -q Xfwm4' || fail "xfwm4 did not take over"
fi
ovq_start_tray_host || fail "the panel did not take the watcher's name"
sink=$(pactl get-default-sink)
pactl set-sink-volume "$sink" 100% && pactl set-sink-mute "$sink" 0 || fail "pactl"

mkdir -p "$work"
cp "$program" "$(dirname "$program")"/*.ttf "$work/"
if [ "$case" = wheel_show ]; then
  printf '[ApplicationSettings][ApplicationSettings]\ndocked=1\nautostart=0\n' >"$work/imgui.ini"
fi
(cd "$work" && exec ./oviquel >out 2>err) &
pid=$!
OVQ_PIDS+=($pid)

item=
find_item() {
  item=$(dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
    /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems 2>/dev/null |
    grep -o "org.kde.StatusNotifierItem-$pid-[0-9]*")
  [ -n "$item" ]
}
ovq_wait_for 30 find_item || fail "the icon did not register with the panel"
ovq_wait_for 30 sh -c "xdotool search --onlyvisible --pid $pid | grep -q ." ||
  fail "the window did not show"

property() {
  busctl --user --json=short get-property "$item" /StatusNotifierItem \
    org.kde.StatusNotifierItem "$1"
}
icon_name() { property IconName | jq -r .data; }
# The mean red of the 32-pixel pixmap's opaque pixels (ARGB, A first): a
# light glyph for a dark panel, a dark one for a light panel.
pixmap_red() {
  property IconPixmap | jq '[.data[] | select(.[0] == 32) | .[2] as $b |
    [range(0; $b | length; 4) | select($b[.] > 200) | $b[. + 1]] | add / length] | .[0] | floor'
}
sizes() { property IconPixmap | jq -c '[.data[][0]]'; }
wait_name() {  # the expected IconName
  local deadline=$((SECONDS + 10))
  until [ "$(icon_name)" = "$1" ]; do
    ((SECONDS < deadline)) || fail "IconName is \"$(icon_name)\", not \"$1\""
    sleep 0.1
  done
}
panel_shot() {  # where; the panel's left end, where the icon sits
  import -window root "$OVQ_TMP/screen.png" || fail "no screenshot"
  convert "$OVQ_TMP/screen.png" -crop 60x30+0+1050 +repage "$1" || fail "no crop"
}

case $case in
level)
  wait_name audio-volume-high-symbolic  # Adwaita, GTK's default theme, has them
  [ "$(sizes)" = "[16,22,24,32,48]" ] || fail "pixmap sizes $(sizes)"
  red=$(pixmap_red)
  [ "$red" -gt 200 ] || fail "without a portal a glyph of red $red, not a dark panel's light one"
  toolTip=$(property ToolTip | jq -r '.data[2]')
  [ "$toolTip" = "Test Sink 1: 100%" ] || fail "tooltip \"$toolTip\""
  sleep 1  # the panel draws the icon it has just been told of
  panel_shot "$OVQ_TMP/high.png"

  for step in "50% audio-volume-medium-symbolic" "20% audio-volume-low-symbolic" \
      "0% audio-volume-muted-symbolic" "67% audio-volume-high-symbolic"; do
    set -- $step
    pactl set-sink-volume "$sink" "$1" || fail "pactl"
    wait_name "$2"
  done
  pactl set-sink-mute "$sink" 1 || fail "pactl"
  wait_name audio-volume-muted-symbolic
  ovq_wait_for 10 sh -c "busctl --user --json=short get-property $item /StatusNotifierItem \
    org.kde.StatusNotifierItem ToolTip | jq -r '.data[2]' | grep -qx 'Test Sink 1: muted'" ||
    fail "the tooltip does not say muted"
  sleep 1
  panel_shot "$OVQ_TMP/muted.png"
  differing=$(compare -metric AE "$OVQ_TMP/high.png" "$OVQ_TMP/muted.png" null: 2>&1)
  [ "${differing%% *}" -gt 20 ] 2>/dev/null ||
    fail "the panel shows the same icon muted as at full volume ($differing pixels differ)"
  if [ -n "$shots" ]; then
    mkdir -p "$shots" && cp "$OVQ_TMP/high.png" "$OVQ_TMP/muted.png" "$shots/"
  fi

  # The portal starts, as a desktop session starts it: the light scheme gives
  # a light panel's pixmaps, and a NewIcon for the hosts.
  dbus-monitor --session "type='signal',interface='org.kde.StatusNotifierItem',member='NewIcon'" \
    >"$OVQ_TMP/signals" 2>&1 &
  OVQ_PIDS+=($!)
  sleep 0.5
  busctl --user call org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
    org.freedesktop.portal.Settings Read ss org.freedesktop.appearance color-scheme |
    grep -qx "v v u 2" || fail "the portal does not say the scheme is light"
  ovq_wait_for 10 sh -c "[ \$(grep -c 'member=NewIcon' $OVQ_TMP/signals) -ge 1 ]" ||
    fail "no NewIcon once the portal came"
  red=$(pixmap_red)
  [ "$red" -lt 60 ] || fail "a light scheme gave a glyph of red $red, not a dark glyph"
  [ "$(icon_name)" = audio-volume-muted-symbolic ] || fail "the name changed with the scheme"
  # The user turns to dark: SettingChanged.
  gsettings set org.gnome.desktop.interface color-scheme prefer-dark || fail "gsettings"
  ovq_wait_for 10 sh -c "[ \$(grep -c 'member=NewIcon' $OVQ_TMP/signals) -ge 2 ]" ||
    fail "no NewIcon after the scheme changed"
  red=$(pixmap_red)
  [ "$red" -gt 200 ] || fail "a dark scheme gave a glyph of red $red, not a light glyph"
  pactl set-sink-mute "$sink" 0 || fail "pactl"
  ;;
wheel_show)
  level() { pactl get-sink-volume "$sink" | grep -o '[0-9]*%' | head -1; }
  pactl set-sink-volume "$sink" 50% || fail "pactl"
  wait_name audio-volume-medium-symbolic
  # The Xfce panel sends wheel up as a negative delta: up must still raise.
  xdotool mousemove 12 1065 click 4 || fail "xdotool"
  ovq_wait_for 10 sh -c "[ \"\$(pactl get-sink-volume $sink | grep -o '[0-9]*%' | head -1)\" = 52% ]" ||
    fail "wheel up over the icon left the volume at $(level), not 52%"
  xdotool mousemove 12 1065 click 5 click 5 || fail "xdotool"
  ovq_wait_for 10 sh -c "[ \"\$(pactl get-sink-volume $sink | grep -o '[0-9]*%' | head -1)\" = 48% ]" ||
    fail "two notches down left the volume at $(level), not 48%"

  # Hidden as a docked window hides, then "Show", the menu's first entry.
  window=$(xdotool search --onlyvisible --pid "$pid" | head -1)
  xdotool windowminimize "$window" || fail "xdotool"
  ovq_wait_for 10 sh -c "! xdotool search --onlyvisible --pid $pid | grep -q ." ||
    fail "the docked window did not hide when minimised"
  # Hidden, the program still follows the sink: its loop sleeps until then.
  pactl set-sink-mute "$sink" 1 || fail "pactl"
  wait_name audio-volume-muted-symbolic
  pactl set-sink-mute "$sink" 0 || fail "pactl"
  wait_name audio-volume-medium-symbolic
  before=$(xdotool search --onlyvisible --name . 2>/dev/null | sort)
  xdotool mousemove 12 1065 click 3 || fail "xdotool"
  ovq_wait_for 10 sh -c "[ \"\$(xdotool search --onlyvisible --name . 2>/dev/null | sort)\" != \"$before\" ]" ||
    fail "no menu came up on a right click"
  xdotool key Down Return || fail "xdotool"
  ovq_wait_for 10 sh -c "xdotool search --onlyvisible --pid $pid | grep -q ." ||
    fail "\"Show\" in the menu did not bring the window back"
  xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the window came back with a taskbar button: $(xprop -id "$window" _NET_WM_STATE)"
  ;;
*)
  fail "no case $case"
  ;;
esac
echo "passed"
