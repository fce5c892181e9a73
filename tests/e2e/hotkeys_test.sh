#!/usr/bin/env bash
# The global hotkeys of the built program, pressed with xdotool on the X
# server of scripts/test-env.sh, checked against the sound server; the
# notifications they send, against a notification server of the tests' own.
# Usage: hotkeys_test.sh PROGRAM KEY_GRABBER NOTIFICATION_SERVER PORTAL CASE
set -euo pipefail
program=$1 grabber=$2 notifier=$3 portal=$4 case=$5

work=$(mktemp -d /tmp/oviquel-hotkeys.XXXXXX)
pids=()
# The sound server is shared with the tests that come after: it is left with
# the defaults and the mute it had.
sink_before=$(pactl get-default-sink) source_before=$(pactl get-default-source)
mute_before=$(pactl get-source-mute ovq_source_1 | sed 's/Mute: //')
finish() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  pactl set-default-sink "$sink_before" 2>/dev/null || true
  pactl set-default-source "$source_before" 2>/dev/null || true
  pactl set-source-mute ovq_source_1 "$mute_before" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in out err notifications portal; do
    [ -s "$work/$f" ] && { echo "--- $f:" >&2; cat "$work/$f" >&2; }
  done
  exit 1
}

# Polls a command until it succeeds, for up to 10 s.
wait_until() {
  local deadline=$((SECONDS + 10))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# A session bus of the case's own, from which no service is started on
# demand: a desktop portal installed on the machine would otherwise be started
# by the program's first call and hold the name the cases' portal needs.
private_bus() {
  cat >"$work/bus.conf" <<'EOF2'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF2
  DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --config-file="$work/bus.conf" --fork \
    --print-address=1 --print-pid=3 3>"$work/bus.pid")
  export DBUS_SESSION_BUS_ADDRESS
  pids+=("$(cat "$work/bus.pid")")
}

# The hotkeys' defaults on X11: Ctrl+Alt+F1 to F12 switch virtual terminals.
next_playback=ctrl+shift+F11 next_recording=ctrl+shift+F7

# A copy of the program with the settings section given (may be empty), and
# the arguments after it.
start_program() {
  mkdir -p "$work/app"
  cp "$program" "$(dirname "$program")"/*.ttf "$work/app/"
  # No empty file: ImGui reads one past its end.
  if [ -n "${1:-}" ]; then printf "%b" "$1" >"$work/app/imgui.ini"; fi
  (cd "$work/app" && exec ./oviquel "${@:2}" >"$work/out" 2>"$work/err") &
  pids+=($!)
}

# The program takes its hotkeys before it first shows its window.
wait_for_window() {
  local deadline=$((SECONDS + 20))
  until xdotool search --onlyvisible --pid "${pids[-1]}" >/dev/null 2>&1; do
    kill -0 "${pids[-1]}" 2>/dev/null || fail "the program ended before showing its window"
    ((SECONDS < deadline)) || fail "no window mapped within 20 s"
    sleep 0.1
  done
}

is_default() {  # sink|source name
  [ "$(pactl get-default-"$1")" = "$2" ]
}

press_and_expect() {  # keys sink|source name
  xdotool key "$1"
  wait_until is_default "$2" "$3" || fail "after $1 the default $2 is $(pactl get-default-"$2"), not $3"
}

pactl set-default-sink ovq_sink_1
pactl set-default-source ovq_source_1

case $case in
next_playback_follows_the_list_wraps_and_skips_a_left_out_sink)
  start_program '[Hotkeys][Hotkeys]\nleaveOut=sink:ovq_sink_2\n'
  wait_for_window
  press_and_expect $next_playback sink ovq_sink_3
  press_and_expect $next_playback sink ovq_sink_1
  press_and_expect $next_playback sink ovq_sink_3
  ;;
next_recording_follows_the_list_and_wraps)
  start_program
  wait_for_window
  press_and_expect $next_recording source ovq_source_2
  press_and_expect $next_recording source ovq_source_1
  ;;
a_binding_from_the_settings_file_is_the_one_that_works)
  start_program '[Hotkeys][Hotkeys]\nnextPlayback=Alt+Shift+Home\n'
  wait_for_window
  "$grabber" held Home alt+shift || fail "the program does not hold Alt+Shift+Home"
  ! "$grabber" held F11 control+shift || fail "the default binding is still taken"
  press_and_expect alt+shift+Home sink ovq_sink_2
  ;;
a_combination_another_client_holds_is_reported)
  "$grabber" hold F11 control+shift >"$work/grab" &
  pids+=($!)
  wait_until grep -qx grabbed "$work/grab" || fail "the other client could not grab"
  start_program
  wait_for_window
  wait_until grep -qx "Hotkey Ctrl+Shift+F11 (Next playback device) is held by another program; choose another in Settings > Hotkeys." "$work/out" ||
    fail "no line about the held combination"
  press_and_expect $next_recording source ovq_source_2
  ;;
a_hotkey_switch_notifies_once_and_then_replaces_its_notification)
  "$notifier" >"$work/notifications" &
  pids+=($!)
  wait_until grep -qx ready "$work/notifications" || fail "the notification server did not start"
  start_program
  wait_for_window
  press_and_expect $next_playback sink ovq_sink_2
  press_and_expect $next_playback sink ovq_sink_3
  wait_until sh -c "[ \$(wc -l <'$work/notifications') -ge 3 ]" || fail "not two notifications"
  [ "$(sed -n '2,$p' "$work/notifications")" = "$(printf '0 1 Playback|Test Sink 2\n1 1 Playback|Test Sink 3')" ] ||
    fail "notifications: $(cat "$work/notifications")"
  ;;
without_a_notification_server_one_line_says_so)
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
  start_program
  wait_for_window
  press_and_expect $next_playback sink ovq_sink_2
  press_and_expect $next_playback sink ovq_sink_3
  [ "$(grep -c '^No notification server' "$work/out")" -eq 1 ] || fail "not one line about it"
  ;;
the_mute_hotkey_toggles_the_default_source_and_says_so)
  "$notifier" >"$work/notifications" &
  pids+=($!)
  wait_until grep -qx ready "$work/notifications" || fail "the notification server did not start"
  pactl set-source-mute ovq_source_1 0
  start_program
  wait_for_window
  xdotool key ctrl+alt+m
  wait_until sh -c '[ "$(pactl get-source-mute ovq_source_1)" = "Mute: yes" ]' || fail "not muted"
  xdotool key ctrl+alt+m
  wait_until sh -c '[ "$(pactl get-source-mute ovq_source_1)" = "Mute: no" ]' || fail "not unmuted"
  wait_until sh -c "[ \$(wc -l <'$work/notifications') -ge 3 ]" || fail "not two notifications"
  [ "$(sed -n '2,$p' "$work/notifications")" = "$(printf '0 1 Microphone muted|Test Source 1\n1 1 Microphone unmuted|Test Source 1')" ] ||
    fail "notifications: $(cat "$work/notifications")"
  ;;
show_or_hide_minimises_the_window_in_front_and_brings_it_back)
  start_program
  wait_for_window
  shown() { xdotool search --onlyvisible --pid "${pids[-1]}" >/dev/null 2>&1; }
  xdotool key ctrl+shift+F12
  wait_until eval '! shown' || fail "the window in front stayed on screen"
  xdotool key ctrl+shift+F12
  wait_until shown || fail "the window did not come back"
  ;;
started_in_the_tray_hotkeys_switch_announce_and_bring_the_window)
  "$notifier" >"$work/notifications" &
  pids+=($!)
  wait_until grep -qx ready "$work/notifications" || fail "the notification server did not start"
  start_program "" --hidden
  wait_until "$grabber" held F11 control+shift || fail "started hidden, the program holds no hotkey"
  press_and_expect $next_playback sink ovq_sink_2
  wait_until sh -c "[ \$(wc -l <'$work/notifications') -ge 2 ]" || fail "no notification"
  [ "$(sed -n '2p' "$work/notifications")" = "0 1 Playback|Test Sink 2" ] ||
    fail "notifications: $(cat "$work/notifications")"
  shown() { xdotool search --onlyvisible --pid "${pids[-1]}" >/dev/null 2>&1; }
  ! shown || fail "started hidden, the window is on screen"
  ! grep -q libvulkan "/proc/${pids[-1]}/maps" || fail "the Vulkan loader is mapped with no window shown"
  xdotool key ctrl+shift+F12
  wait_until shown || fail "the show hotkey did not bring the window"
  wait_until grep -q libvulkan "/proc/${pids[-1]}/maps" || fail "shown, the window has nothing to draw with"
  ;;
in_a_wayland_session_one_line_says_hotkeys_are_unavailable)
  private_bus
  # The X server stays: what counts is that the session says it is Wayland's.
  export WAYLAND_DISPLAY=wayland-oviquel-test
  start_program
  wait_for_window
  [ "$(grep -c '^Global hotkeys are unavailable in this session' "$work/out")" -eq 1 ] ||
    fail "not one line about the session"
  ! "$grabber" held F11 control+shift || fail "the program took a combination all the same"
  ;;
in_a_wayland_session_the_portals_shortcuts_switch)
  private_bus
  export WAYLAND_DISPLAY=wayland-oviquel-test
  mkfifo "$work/activations"
  "$portal" <"$work/activations" >"$work/portal" &
  pids+=($!)
  exec 3>"$work/activations"
  wait_until grep -qx ready "$work/portal" || fail "the portal did not start"
  start_program
  wait_for_window
  wait_until grep -qx "bound hotkey-0 CTRL+SHIFT+F11" "$work/portal" ||
    fail "the next-playback shortcut was not bound with its trigger"
  grep -qx "bound hotkey-2 CTRL+ALT+m" "$work/portal" || fail "the mute shortcut was not bound"
  ! grep -q "unavailable" "$work/out" || fail "said hotkeys were unavailable"
  ! "$grabber" held F11 control+shift || fail "the program grabbed the X server's keys too"
  echo "activate hotkey-0" >&3
  wait_until is_default sink ovq_sink_2 || fail "the activated shortcut switched nothing"
  ;;
*)
  echo "unknown case $case" >&2
  exit 2
  ;;
esac
