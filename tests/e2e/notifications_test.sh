#!/usr/bin/env bash
# The notifications the hotkeys send, to a real notification server (dunst)
# on the session bus and X server of scripts/test-env.sh, and what the window
# does while that server does not answer.
# Usage: notifications_test.sh PROGRAM X11_WINDOW_TOOL CASE
set -euo pipefail
program=$1 tool=$2 case=$3

work=$(mktemp -d /tmp/oviquel-notify.XXXXXX)
pids=()
sink_before=$(pactl get-default-sink)
finish() {
  for pid in "${pids[@]}"; do
    kill -CONT "$pid" 2>/dev/null || true
    kill -9 "$pid" 2>/dev/null || true
  done
  pactl set-default-sink "$sink_before" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in out err dunst ping; do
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

server_on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q "boolean true"
}

start_dunst() {
  dunst -config /dev/null >"$work/dunst" 2>&1 &
  dunst_pid=$!
  pids+=("$dunst_pid")
  wait_until server_on_bus || fail "dunst did not take the notification service's name"
}

start_program() {
  mkdir -p "$work/app"
  cp "$program" "$(dirname "$program")"/*.ttf "$work/app/"
  (cd "$work/app" && exec ./oviquel >"$work/out" 2>"$work/err") &
  app_pid=$!
  pids+=("$app_pid")
  local deadline=$((SECONDS + 20))
  until window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1) && [ -n "$window" ]; do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before showing its window"
    ((SECONDS < deadline)) || fail "no window mapped within 20 s"
    sleep 0.1
  done
}

is_default_sink() { [ "$(pactl get-default-sink)" = "$1" ]; }

# The hotkeys' defaults on X11: Ctrl+Alt+F1 to F12 switch virtual terminals.
next_playback=ctrl+shift+F11

case $case in
a_stopped_server_never_holds_the_window_up)
  pactl set-default-sink ovq_sink_1
  start_dunst
  start_program
  xdotool key $next_playback
  wait_until is_default_sink ovq_sink_2 || fail "the hotkey did not switch"
  wait_until sh -c '[ "$(dunstctl count displayed)" -ge 1 ] || [ "$(dunstctl count history)" -ge 1 ]' ||
    fail "dunst showed no notification"

  # Stopped as the scheduler or a debugger stops it: it takes the calls and
  # never answers. The window answers its pings throughout.
  kill -STOP "$dunst_pid"
  "$tool" ping "$window" 4 >"$work/ping" &
  ping_pid=$!
  sleep 0.5
  for sink in ovq_sink_3 ovq_sink_1 ovq_sink_2 ovq_sink_3 ovq_sink_1; do
    xdotool key $next_playback
    wait_until is_default_sink $sink || fail "the hotkey did not switch to $sink"
  done
  wait "$ping_pid" || fail "the window stopped answering its pings"
  read -r answered longest <"$work/ping"
  ((answered > 20)) || fail "only $answered pings answered in 4 s"
  ((longest <= 50)) || fail "the window did not answer for $longest ms"
  # Told once, not once per press.
  wait_until grep -q '^No notification server' "$work/out" || fail "no line about the silent server"
  [ "$(grep -c '^No notification server' "$work/out")" -eq 1 ] || fail "not one line about it"
  kill -CONT "$dunst_pid"
  echo "the longest the window did not answer: $longest ms"
  ;;
*)
  echo "unknown case: $case" >&2
  exit 2
  ;;
esac
echo "PASS: $case"
