#!/usr/bin/env bash
# The Windows executable as a user meets it: under Wine, on the X server,
# window manager, Vulkan driver and sound server of scripts/test-windows.sh.
# Wine shows tray icons in its own "Wine System Tray" window, which is mapped
# only while it holds an icon; this prefix has no other program with one.
# Usage: program_test.sh PROGRAM SHELL_TOOL CASE
set -euo pipefail
program=$1 shell_tool=$2 case=$3

work=$(mktemp -d /tmp/oviquel-wine.XXXXXX)
# A blank and a non-ASCII letter, as in a user's profile folder.
app="$work/Oviquel Ü"
app_pid=""
read_only_mount=""
finish() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -9 "$app_pid"; fi
  if [ -n "$read_only_mount" ]; then umount "$read_only_mount"; fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in out err; do [ -s "$work/$f" ] && { echo "--- program std$f:" >&2; cat "$work/$f" >&2; }; done
  exit 1
}

run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# Wine's console tools end their lines with CR LF.
wine_tool() { wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }
wine_tool reg delete "$run_key" /v VireloTool /f >/dev/null || true

mkdir "$app" "$work/elsewhere"
cp "$program" "$(dirname "$program")"/*.ttf "$app/"
settings() {  # docked autostart: the section as the program writes it
  printf '[ApplicationSettings][ApplicationSettings]\r\ndocked=%s\r\nautostart=%s\r\nshowDisabledDevices=0\r\n\r\n' "$1" "$2"
}
# Started from another directory, as from a shortcut.
start_program() {
  (cd "$work/elsewhere" && exec wine "$app/oviquel.exe" >"$work/out" 2>"$work/err") &
  app_pid=$!
}

visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
tray_shown() { visible '^Wine System Tray$'; }
# Polls a condition, for at most 20 s.
wait_until() {  # description, command...
  local what=$1 deadline=$((SECONDS + 20)); shift
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out waiting until $what"
    sleep 0.1
  done
}
program_alive() { kill -0 "$app_pid" 2>/dev/null; }
window_shown() { program_alive || fail "the program ended early"; visible '^Oviquel$'; }
window_id() {
  wait_until "the window shows" window_shown
  xdotool search --onlyvisible --name '^Oviquel$' | head -n 1
}
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.* = //'; }
# The interface drawn through Vulkan into the window: more than a few colours.
window_drawn() {
  import -window "$1" "$work/window.png" 2>/dev/null &&
    [ "$(convert "$work/window.png" -format %k info:)" -gt 16 ]
}

wait_for_exit() {
  wait_until "the program ends" eval '! program_alive'
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  # Its standard streams are text: CR LF line ends.
  sed -i 's/\r$//' "$work/out" "$work/err"
}
# As the close button does: independent of which window has the focus.
close_and_expect_clean_exit() {
  wine "$shell_tool" close </dev/null || fail "the close request could not be sent"
  wait_for_exit
  [ "$status" -eq 0 ] || fail "exit status $status after the window was closed"
}

# Every standard output line is an expected one: Wine's missing peak meter
# once per endpoint, and its missing session enumerator once.
expect_only_known_lines() {
  local unexpected
  unexpected=$(grep -v -x -e 'Failed to get audio meter interface: 80004002' \
    -e "The system cannot list the applications' sound (session enumerator: 80004001); no application rows are shown." \
    "$work/out" || true)
  [ -z "$unexpected" ] || fail "unexpected output: $unexpected"
  if grep -q -e 'Glfw Error' -e '\[vulkan\] Error' "$work/err"; then fail "errors on stderr"; fi
}

# imgui.ini beside the executable, ImGui's sections (if any) first, ours last,
# as text (CR LF); none in the starting directory.
expect_settings_written() {  # docked autostart
  local file="$app/imgui.ini" expected
  [ -f "$file" ] || fail "no imgui.ini beside the executable"
  [ ! -e "$work/elsewhere/imgui.ini" ] || fail "imgui.ini written into the starting directory"
  expected=$(settings "$1" "$2" | od -An -c)
  # Where the window stood, a line of its own that depends on the screen.
  [ "$(sed '/^windowPosition=/d' "$file" | tail -c "$(settings "$1" "$2" | wc -c)" | od -An -c)" = "$expected" ] ||
    fail "the settings section is not last: $(cat -A "$file")"
  [ "$(grep -c '^\[ApplicationSettings\]' "$file")" -eq 1 ] || fail "more than one settings section"
  # ImGui's implicit window is never drawn, and so never stored.
  ! grep -q '^\[Window\]\[Debug##Default\]' "$file" || fail "ImGui's implicit window is stored"
}

case $case in
starts_shows_adds_the_tray_icon_and_closes_cleanly)
  ! tray_shown || fail "a tray icon before the program started"
  start_program
  window=$(window_id)
  [ "$(frame_extents "$window")" != "0, 0, 0, 0" ] || fail "the undocked window has no decorations"
  wait_until "the window draws its interface" window_drawn "$window"
  wait_until "the tray icon shows" tray_shown
  close_and_expect_clean_exit
  wait_until "the tray icon is removed" eval '! tray_shown'
  expect_settings_written 0 0
  # With autostart off and no Run value, nothing failed and nothing is said.
  expect_only_known_lines
  ;;
docked_starts_without_decorations)
  settings 1 0 >"$app/imgui.ini"
  start_program
  window=$(window_id)
  [ "$(frame_extents "$window")" = "0, 0, 0, 0" ] || fail "decorations: $(frame_extents "$window")"
  xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the docked window has a taskbar entry"
  close_and_expect_clean_exit
  expect_settings_written 1 0
  expect_only_known_lines
  ;;
docked_window_hides_when_the_focus_moves_away)
  settings 1 0 >"$app/imgui.ini"
  start_program
  window=$(window_id)
  wait_until "the tray icon shows" tray_shown
  xdotool windowactivate --sync "$window"
  # Styling it at start hid and showed it: that was no loss of focus.
  window_shown || fail "the docked window hid at start"
  tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' | head -n 1)
  xdotool windowactivate "$tray"
  wait_until "the docked window hides" eval '! window_shown'
  wine "$shell_tool" close </dev/null || fail "the close request could not be sent"
  wait_for_exit
  [ "$status" -eq 0 ] || fail "exit status $status after the hidden window was closed"
  expect_only_known_lines
  ;;
tray_click_restores_the_minimised_window)
  # Undocked, so that the focus going to Wine's tray window on the click (a
  # window of its own here, part of the taskbar on Windows) cannot hide it.
  start_program
  window=$(window_id)
  wait_until "the tray icon shows" tray_shown
  xdotool windowminimize "$window"
  wait_until "the window is minimised" eval '! window_shown'
  tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' | head -n 1)
  # Clicked only once nothing else (our window's frame, the window manager's
  # iconify animation) lies over the icon. The pointer reports the frame the
  # window manager put around the tray window.
  frame=$(($(xwininfo -tree -id "$tray" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')))
  pointer_on_tray() {
    xdotool mousemove --window "$tray" 8 10
    [ "$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')" = "$frame" ]
  }
  wait_until "the pointer is on the tray icon" pointer_on_tray
  # Wine's tray window loses a click now and then; a user clicks again.
  for clicks in 1 2 3; do
    xdotool click 1
    deadline=$((SECONDS + 5))
    until window_shown || ((SECONDS >= deadline)); do sleep 0.1; done
    window_shown && break
  done
  window_shown || fail "three clicks on the tray icon did not bring the window back"
  [ "$clicks" -eq 1 ] || echo "note: the window came back on click $clicks" >&2
  close_and_expect_clean_exit
  expect_only_known_lines
  ;;
tray_icon_comes_back_after_a_shell_restart)
  start_program
  window_id >/dev/null
  wait_until "the tray icon shows" tray_shown
  # The shell loses every icon when it restarts, then announces itself.
  wine "$shell_tool" forget </dev/null || fail "could not remove the tray icon"
  wait_until "the tray icon is gone" eval '! tray_shown'
  wine "$shell_tool" announce </dev/null || fail "could not announce the shell"
  wait_until "the tray icon is added again" tray_shown
  close_and_expect_clean_exit
  wait_until "the tray icon is removed" eval '! tray_shown'
  expect_only_known_lines
  ;;
autostart_registers_the_quoted_path_and_the_hidden_start)
  settings 0 1 >"$app/imgui.ini"
  start_program
  window_id >/dev/null
  close_and_expect_clean_exit
  # Exported as UTF-16 text: reg query would print the path in the console's
  # code page. A REG_SZ value reads "name"="data", with \ and " escaped.
  wine_tool reg export "$run_key" "$(wine_tool winepath -w "$work/run.reg")" /y >/dev/null
  listed=$(iconv -f UTF-16 -t UTF-8 "$work/run.reg" | tr -d '\r' | grep '^"VireloTool"=' || true)
  path=$(wine_tool winepath -w "$app/oviquel.exe" | sed 's/\\/\\\\/g')
  expected="\"VireloTool\"=\"\\\"$path\\\" --hidden\""
  [ "$listed" = "$expected" ] || fail "Run value: '$listed', not '$expected'"
  wine_tool reg delete "$run_key" /v VireloTool /f >/dev/null
  expect_settings_written 0 1
  ;;
autostart_value_starts_it_in_the_tray)
  # The value a start by hand writes, started as the shell starts it at
  # logon: the program waits in the tray, with no window shown and no Vulkan
  # loader, until it is first shown.
  settings 0 1 >"$app/imgui.ini"
  start_program
  window_id >/dev/null
  close_and_expect_clean_exit
  (cd "$work/elsewhere" && exec wine "$shell_tool" logon >"$work/out" 2>"$work/err") &
  app_pid=$!
  wait_until "the tray icon shows" tray_shown
  # Its hidden window is there: the Vulkan check finds the process by it.
  wait_until "the program has its window" eval 'wine "$shell_tool" loaded kernel32.dll </dev/null'
  sleep 1
  ! visible '^Oviquel$' || fail "a window was shown at a start by the Run value"
  status=0
  wine "$shell_tool" loaded vulkan-1.dll </dev/null || status=$?
  [ "$status" -eq 1 ] || fail "vulkan-1.dll loaded before the window was shown (status $status)"
  # A later start shows it, drawn.
  (cd "$work/elsewhere" && exec wine "$app/oviquel.exe" >"$work/again.out" 2>"$work/again.err")
  window=$(window_id)
  wait_until "the window draws its interface" window_drawn "$window"
  wine "$shell_tool" loaded vulkan-1.dll </dev/null || fail "no vulkan-1.dll loaded once the window is drawn"
  close_and_expect_clean_exit
  wine_tool reg delete "$run_key" /v VireloTool /f >/dev/null
  expect_settings_written 0 1
  ;;
zip_holds_the_executable_beside_its_fonts)
  cpack --config "$(dirname "$program")/../CPackConfig.cmake" -G ZIP -B "$work/package" >/dev/null
  zip=$(ls "$work"/package/oviquel-*.zip)
  top=$(basename "$zip" .zip)
  [ "$(unzip -Z1 "$zip" | grep -v '/$' | sort)" = "$(printf '%s\n' "$top/LICENSE" "$top/Montserrat-Regular.ttf" "$top/oviquel.exe" "$top/remixicon.ttf")" ] ||
    fail "the zip holds: $(unzip -Z1 "$zip")"
  unzip -q "$zip" -d "$work/unpacked"
  app=$work/unpacked/$top
  start_program
  window=$(window_id)
  wait_until "the window draws its interface" window_drawn "$window"
  close_and_expect_clean_exit
  expect_settings_written 0 0
  expect_only_known_lines
  ;;
unwritable_folder_keeps_settings_in_appdata)
  # Root writes into folders without write permission, so there the folder
  # is made read-only by a read-only bind mount over it.
  if [ "$(id -u)" -ne 0 ]; then
    chmod a-w "$app"
  elif mount --bind "$app" "$app" 2>/dev/null; then
    read_only_mount=$app
    mount -o remount,bind,ro "$app" || fail "the bind mount could not be made read-only"
  else
    echo "SKIP: no way to make a folder read-only for root here"
    exit 77
  fi
  roaming=$(wine_tool winepath -u "$(wine_tool cmd /c echo %APPDATA%)")
  rm -rf "$roaming/Oviquel"
  start_program
  window=$(window_id)
  wait_until "the window draws its interface" window_drawn "$window"
  close_and_expect_clean_exit
  settings_line="Settings file: $(wine_tool cmd /c echo %APPDATA%)\\Oviquel\\imgui.ini"
  [ "$(grep -c -x -F "$settings_line" "$work/out")" -eq 1 ] ||
    fail "no line '$settings_line'"
  [ -f "$roaming/Oviquel/imgui.ini" ] || fail "no imgui.ini in %APPDATA%\\Oviquel"
  grep -q '^\[ApplicationSettings\]' "$roaming/Oviquel/imgui.ini" || fail "no settings section"
  [ ! -e "$app/imgui.ini" ] && [ ! -e "$work/elsewhere/imgui.ini" ] ||
    fail "imgui.ini written beside the executable or into the starting directory"
  rm -rf "$roaming/Oviquel"
  ;;
second_start_brings_the_first_up_and_ends)
  start_program
  window=$(window_id)
  wait_until "the window draws its interface" window_drawn "$window"
  xdotool windowminimize "$window"
  wait_until "the window is minimised" eval "xwininfo -id $window | grep -q IsUnMapped"
  first_pid=$app_pid
  (cd "$work/elsewhere" && exec wine "$app/oviquel.exe" >"$work/second.out" 2>"$work/second.err") &
  second_pid=$!
  wait_until "the second start ends" eval '! kill -0 $second_pid 2>/dev/null'
  second_status=0
  wait "$second_pid" || second_status=$?
  [ "$second_status" -eq 0 ] || fail "the second start ended with status $second_status"
  [ -z "$(tr -d '\r' <"$work/second.out")" ] || fail "the second start said: $(cat "$work/second.out")"
  wait_until "the first window is brought up" eval "xwininfo -id $window | grep -q IsViewable"
  [ "$(xdotool search --onlyvisible --name '^Oviquel$' | wc -l)" -eq 1 ] || fail "more than one window"
  # Killed without a chance to clean up, the first leaves nothing that blocks.
  kill -9 "$first_pid"
  wait "$first_pid" 2>/dev/null || true
  app_pid=""
  wait_until "the killed copy's window is gone" eval '! visible "^Oviquel$"'
  start_program
  window=$(window_id)
  close_and_expect_clean_exit
  ;;
no_vulkan_loader)
  # Delay-loaded, the missing vulkan-1.dll is first needed after GLFW has
  # found it missing, so the program can say so and end.
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;vulkan-1="
  start_program
  wait_for_exit
  [ "$status" -eq 0 ] || fail "exit status $status without a Vulkan loader"
  [ "$(cat "$work/out")" = "GLFW: Vulkan Not Supported" ] || fail "unexpected output"
  [ ! -e "$app/imgui.ini" ] && [ ! -e "$work/elsewhere/imgui.ini" ] ||
    fail "settings written although the window host never started"
  ;;
*)
  echo "unknown case: $case" >&2
  exit 2
  ;;
esac
echo "PASS: $case"
