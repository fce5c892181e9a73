#!/usr/bin/env bash
# The program as a user meets it: the built executable on the X server, window
# manager and Vulkan driver that scripts/test-env.sh provides.
# Usage: program_test.sh PROGRAM X11_WINDOW_TOOL CASE
set -euo pipefail
program=$1 tool=$2 case=$3

work=$(mktemp -d /tmp/oviquel-e2e.XXXXXX)
app_pid=""
finish() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -9 "$app_pid"; fi
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in out err; do [ -s "$work/$f" ] && { echo "--- program std$f:" >&2; cat "$work/$f" >&2; }; done
  exit 1
}

# A copy of the executable and its fonts, so that no two tests share an
# "imgui.ini"; started from another directory, as from a shortcut.
mkdir "$work/app" "$work/elsewhere"
cp "$program" "$(dirname "$program")"/*.ttf "$work/app/"
start_program() {
  (cd "$work/elsewhere" && exec "$work/app/oviquel" "$@" >"$work/out" 2>"$work/err") &
  app_pid=$!
}

# A later start of the same copy, which asks the running one to show its
# window and ends with status 0, saying nothing.
start_again() {  # [name of its output files]
  local pid status=0 name=${1:-again}
  (cd "$work/elsewhere" && exec "$work/app/oviquel" >"$work/$name.out" 2>"$work/$name.err") &
  pid=$!
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "the later start $name ended with status $status"
  [ ! -s "$work/$name.out" ] || fail "the later start $name said: $(cat "$work/$name.out")"
}

# Whether the running program has the Vulkan loader (or a driver) mapped.
maps_vulkan() {
  grep -q -e 'libvulkan' -e 'vulkan_' "/proc/$app_pid/maps"
}

# Start-up's last step connects the endpoint model to the sound server; a
# moment after, the frame loop has run its first passes.
wait_until_started() {
  wait_until sh -c "pactl list clients | grep -q 'application.process.id = \"$app_pid\"'" ||
    fail "the program never connected to the sound server"
  sleep 1
}

# The program's mapped window, once it has one.
wait_for_window() {
  local deadline=$((SECONDS + 20)) id
  while ((SECONDS < deadline)); do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before showing its window"
    id=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return; fi
    sleep 0.1
  done
  fail "no window mapped within 20 s"
}

# The window is shown during start-up; the first frame comes after all of it.
wait_for_first_frame() {
  "$tool" frames "$1" 1 20 || fail "no frame presented into the window"
}

# Sets $status once the program has ended.
wait_for_exit() {
  local deadline=$((SECONDS + 20))
  while kill -0 "$app_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the program did not end within 20 s"
    sleep 0.1
  done
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
}

# Polls a command until it succeeds, for up to 10 s.
wait_until() {
  local deadline=$((SECONDS + 10))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# How many pixels two screenshots in the work directory differ in, left in
# $differing. compare exits with 1 when they differ and with 2 when it could
# not compare them (a screenshot missing or unreadable): that is no answer.
count_differing_pixels() {
  local status=0
  differing=$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1) || status=$?
  [ "$status" -le 1 ] || fail "could not compare the screenshots $1 and $2: $differing"
}

# "X Y" of the window's content on the screen, as the program sees it; the
# same as a command for sh -c.
export POSITION_AWK='/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}'
position_of_window() { xwininfo -id "$1" | awk "$POSITION_AWK"; }
export -f position_of_window
position_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}'
}

# The application's section of the settings file, without the window's place.
application_section() {
  sed -n '/^\[ApplicationSettings\]/,$p' "$work/app/imgui.ini" | grep -v '^windowPosition='
}

close_and_expect_clean_exit() {
  "$tool" close "$1" || fail "the close request could not be sent"
  wait_for_exit
  [ "$status" -eq 0 ] || fail "exit status $status after the window was closed"
}

case $case in
comes_up_from_another_directory)
  start_program
  window=$(wait_for_window)
  xprop -id "$window" _NET_WM_NAME | grep -qx '_NET_WM_NAME(UTF8_STRING) = "Oviquel"' ||
    fail "window title: $(xprop -id "$window" _NET_WM_NAME)"
  # A still window presents only what changes, so one frame is the proof.
  wait_for_first_frame "$window"
  import -window root "$work/screen.png"
  colours=$(convert "$work/screen.png" -format %k info:)
  [ "$colours" -gt 1 ] || fail "the screen is one flat colour"
  close_and_expect_clean_exit "$window"
  ;;
closing_writes_settings_next_to_the_executable)
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  close_and_expect_clean_exit "$window"
  [ -f "$work/app/imgui.ini" ] || fail "no imgui.ini next to the executable"
  [ ! -e "$work/elsewhere/imgui.ini" ] || fail "imgui.ini written into the starting directory"
  ;;
idle_window_leaves_settings_alone)
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  # Settled first: the windows' sizes of the first frames are ImGui's to save.
  "$tool" still "$window" 2 20 || fail "the window keeps drawing while nothing on it changes"
  close_and_expect_clean_exit "$window"
  [ -f "$work/app/imgui.ini" ] || fail "no imgui.ini after the first run"
  before=$(stat -c '%i %y' "$work/app/imgui.ini")
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  # Three of ImGui's save delays of a shown window with nothing changed.
  sleep 15
  [ "$(stat -c '%i %y' "$work/app/imgui.ini")" = "$before" ] || fail "imgui.ini rewritten while idle"
  close_and_expect_clean_exit "$window"
  [ "$(stat -c '%i %y' "$work/app/imgui.ini")" = "$before" ] || fail "imgui.ini rewritten at an exit with nothing changed"
  [ -z "$(ls "$work/app" | grep -v -e '^oviquel$' -e '\.ttf$' -e '^imgui\.ini$')" ] ||
    fail "stray files beside the executable: $(ls "$work/app")"
  ;;
folder_not_in_utf8_keeps_settings_per_user)
  # A folder name the program cannot spell in UTF-8: its settings go to the
  # per-user folder, never into the directory it was started from.
  export XDG_CONFIG_HOME=$work/config
  odd=$work/$'caf\xe9'
  mv "$work/app" "$odd"
  (cd "$work/elsewhere" && exec "$odd/oviquel" >"$work/out" 2>"$work/err") &
  app_pid=$!
  window=$(wait_for_window)
  close_and_expect_clean_exit "$window"
  [ -f "$XDG_CONFIG_HOME/oviquel/imgui.ini" ] || fail "no per-user imgui.ini"
  grep -qx "Settings file: $XDG_CONFIG_HOME/oviquel/imgui.ini" "$work/out" || fail "the settings file was not named"
  [ -z "$(ls -A "$work/elsewhere")" ] || fail "written into the starting directory: $(ls -A "$work/elsewhere")"
  [ ! -e "$odd/imgui.ini" ] || fail "imgui.ini beside an executable whose folder the program cannot name"
  ;;
second_start_brings_the_first_up_and_ends)
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  xdotool windowminimize "$window"
  wait_until sh -c "xwininfo -id $window | grep -q IsUnMapped" || fail "not minimised"
  first_pid=$app_pid
  # The second start: the same copy, from another directory.
  (cd "$work/elsewhere" && exec "$work/app/oviquel" >"$work/second.out" 2>"$work/second.err") &
  second_pid=$!
  deadline=$((SECONDS + 5))
  while kill -0 "$second_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || { kill -9 "$second_pid"; fail "the second start did not end"; }
    sleep 0.05
  done
  second_status=0
  wait "$second_pid" || second_status=$?
  [ "$second_status" -eq 0 ] || fail "the second start ended with status $second_status"
  [ ! -s "$work/second.out" ] || fail "the second start said: $(cat "$work/second.out")"
  wait_until sh -c "xwininfo -id $window | grep -q IsViewable" || fail "the first window was not brought up"
  wait_until sh -c "[ \"\$(xdotool getactivewindow)\" = $window ]" || fail "the first window has no focus"
  [ "$(xdotool search --onlyvisible --name '^Oviquel$' | wc -l)" -eq 1 ] || fail "more than one window"
  # Killed without a chance to clean up, the first leaves nothing that blocks.
  kill -9 "$first_pid"
  wait "$first_pid" 2>/dev/null || true
  start_program
  window=$(wait_for_window)
  close_and_expect_clean_exit "$window"
  ;;
no_vulkan_driver)
  export VK_ICD_FILENAMES=$work/no_such_icd.json
  start_program
  wait_for_exit
  [ "$status" -eq 0 ] || fail "exit status $status without a Vulkan driver"
  [ "$(cat "$work/out")" = "GLFW: Vulkan Not Supported" ] || fail "unexpected standard output"
  [ ! -e "$work/app/imgui.ini" ] && [ ! -e "$work/elsewhere/imgui.ini" ] ||
    fail "settings written although the window host never started"
  ;;
validation_layer_reports_no_error)
  export VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation
  start_program
  window=$(wait_for_window)
  # A still window presents nothing, so a volume moving on the server gives
  # the frames.
  (while :; do pactl set-sink-volume ovq_sink_1 30%; pactl set-sink-volume ovq_sink_1 70%; done) &
  mover=$!
  frames_ok=1
  "$tool" frames "$window" 30 30 || frames_ok=0
  kill "$mover"
  wait "$mover" 2>/dev/null || true
  pactl set-sink-volume ovq_sink_1 100%
  [ "$frames_ok" -eq 1 ] || fail "too few frames presented under the validation layer"
  close_and_expect_clean_exit "$window"
  if grep -q "Validation Error" "$work/out" "$work/err"; then fail "validation errors reported"; fi
  if grep -q "\[vulkan\] Error" "$work/err"; then fail "a Vulkan call failed"; fi
  ;;
stored_autostart_registers_this_executable)
  export XDG_CONFIG_HOME=$work/config
  entry=$XDG_CONFIG_HOME/autostart/VireloTool.desktop
  printf '[ApplicationSettings][ApplicationSettings]\ndocked=0\nautostart=1\n\n' >"$work/app/imgui.ini"
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  # Written during start-up; the first damage may be the window's mapping.
  for _ in $(seq 50); do [ -f "$entry" ] && break; sleep 0.1; done
  [ -f "$entry" ] || fail "no autostart entry after starting with autostart=1"
  grep -qx "Exec=\"$work/app/oviquel\" --hidden" "$entry" || fail "entry: $(cat "$entry")"
  [ -z "$(desktop-file-validate "$entry" 2>&1)" ] || fail "$(desktop-file-validate "$entry" 2>&1)"
  close_and_expect_clean_exit "$window"
  if grep -q "autostart" "$work/out"; then fail "an autostart failure was reported"; fi
  # The section, but for where the window stood.
  [ "$(application_section)" = "$(printf '[ApplicationSettings][ApplicationSettings]\ndocked=0\nautostart=1\nshowDisabledDevices=0\n')" ] ||
    fail "settings section: $(application_section)"
  ;;
without_settings_autostart_is_turned_off)
  export XDG_CONFIG_HOME=$work/config
  entry=$XDG_CONFIG_HOME/autostart/VireloTool.desktop
  mkdir -p "$(dirname "$entry")"
  printf '[Desktop Entry]\nType=Application\nName=VireloTool\nExec=/old/place\n' >"$entry"
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  [ ! -e "$entry" ] || fail "the autostart entry is still there"
  close_and_expect_clean_exit "$window"
  if grep -q "autostart" "$work/out"; then fail "an autostart failure was reported"; fi
  # The section, but for where the window stood.
  [ "$(application_section)" = "$(printf '[ApplicationSettings][ApplicationSettings]\ndocked=0\nautostart=0\nshowDisabledDevices=0\n')" ] ||
    fail "settings section: $(application_section)"
  # With nothing left to delete, nothing failed: nothing is said.
  start_program
  window=$(wait_for_window)
  close_and_expect_clean_exit "$window"
  if grep -q "autostart" "$work/out"; then fail "autostart: $(grep autostart "$work/out")"; fi
  [ ! -e "$entry" ] || fail "an autostart entry was written"
  ;;
desktop_switched_off_autostart_stays_off)
  # Stored on, but the session's settings have switched the entry off since.
  export XDG_CONFIG_HOME=$work/config
  entry=$XDG_CONFIG_HOME/autostart/VireloTool.desktop
  mkdir -p "$(dirname "$entry")"
  printf '[ApplicationSettings][ApplicationSettings]\ndocked=0\nautostart=1\n\n' >"$work/app/imgui.ini"
  printf '[Desktop Entry]\nType=Application\nName=Oviquel\nExec="%s"\nHidden=true\n' "$work/app/oviquel" >"$entry"
  cp "$entry" "$work/entry.before"
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  close_and_expect_clean_exit "$window"
  cmp -s "$entry" "$work/entry.before" || fail "the entry was rewritten: $(cat "$entry")"
  if grep -q "autostart" "$work/out"; then fail "autostart: $(grep autostart "$work/out")"; fi
  [ "$(tail -n 5 "$work/app/imgui.ini")" = "$(printf '[ApplicationSettings][ApplicationSettings]\ndocked=0\nautostart=0\nshowDisabledDevices=0\n')" ] ||
    fail "settings section: $(tail -n 5 "$work/app/imgui.ini")"
  ;;
still_window_draws_only_what_changes)
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  "$tool" still "$window" 2 20 || fail "the window keeps drawing while nothing on it changes"
  # Its frames go on (the meters are read), but none asks the X server anything.
  requests=$("$tool" requests "$window" 2) || fail "the program's requests could not be recorded"
  [ "$requests" = 0 ] || fail "$requests requests to the X server from a still window in 2 s"
  import -window "$window" "$work/shown.png"
  # A volume changed on the server is drawn, with no input.
  pactl set-sink-volume ovq_sink_2 40%
  "$tool" frames "$window" 1 10 || fail "a volume changed on the server was not drawn"
  "$tool" still "$window" 2 20 || fail "the window keeps drawing after the volume changed"
  import -window "$window" "$work/moved.png"
  pactl set-sink-volume ovq_sink_2 100%
  count_differing_pixels shown moved
  [ "$differing" != 0 ] || fail "the new volume is not on the screen"
  "$tool" still "$window" 2 20 || fail "the window keeps drawing after the volume went back"
  # Covered and uncovered, then minimised and restored, it shows its picture
  # again though nothing in it changed.
  "$tool" cover "$window" || fail "uncovered, the window drew nothing"
  "$tool" still "$window" 1 20
  import -window "$window" "$work/uncovered.png"
  count_differing_pixels shown uncovered
  [ "$differing" = 0 ] || fail "uncovered, the window lost its picture"
  xdotool windowminimize "$window"
  wait_until sh -c "xwininfo -id $window | grep -q IsUnMapped" || fail "not minimised"
  "$tool" activate "$window" || fail "restored, the window drew nothing"
  wait_until sh -c "xwininfo -id $window | grep -q IsViewable" || fail "not restored"
  "$tool" still "$window" 1 20
  import -window "$window" "$work/restored.png"
  count_differing_pixels shown restored
  [ "$differing" = 0 ] || fail "restored, the window lost its picture"
  close_and_expect_clean_exit "$window"
  ;;
moving_meter_puts_only_what_changed)
  # On a CPU Vulkan driver the program puts its frames on the window itself:
  # with one meter moving, each frame sends the part that changed, not the
  # whole window.
  sox -q -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 8 sine 440 tremolo 2 100 gain -3
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  paplay --device=ovq_sink_1 "$work/tone.wav" &
  tone_pid=$!
  "$tool" frames "$window" 10 10 || fail "the meter of the sink playing a tone did not move"
  puts=$("$tool" puts "$window" 2) || fail "the program's images could not be recorded"
  kill "$tone_pid" 2>/dev/null || true
  wait "$tone_pid" 2>/dev/null || true
  read -r count largest <<<"$puts"
  geometry=$(xwininfo -id "$window")
  width=$(awk '/Width:/ {print $2}' <<<"$geometry")
  height=$(awk '/Height:/ {print $2}' <<<"$geometry")
  ((count >= 10)) || fail "only $count images put in 2 s with a meter moving"
  ((largest * 20 <= width * height)) ||
    fail "an image of $largest pixels put for a meter in a window of ${width}x${height}"
  close_and_expect_clean_exit "$window"
  ;;
undocked_place_is_kept_across_restarts)
  printf '[ApplicationSettings][ApplicationSettings]\ndocked=0\nautostart=0\nwindowPosition=300,200\n\n' >"$work/app/imgui.ini"
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  wait_until bash -c "[ \"\$(position_of_window $window)\" = '300 200' ]" ||
    fail "started at $(position_of "$window"), not at 300 200"
  xdotool windowmove "$window" 520 330
  wait_until bash -c "[ \"\$(position_of_window $window)\" != '300 200' ]" || fail "the window did not move"
  moved=$(position_of "$window")
  # Written by itself once the window stands still, before any exit.
  wait_until grep -qx "windowPosition=${moved/ /,}" "$work/app/imgui.ini" ||
    fail "the place $moved was not written: $(cat "$work/app/imgui.ini")"
  close_and_expect_clean_exit "$window"
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  wait_until bash -c "[ \"\$(position_of_window $window)\" = '$moved' ]" ||
    fail "restarted at $(position_of "$window"), not at $moved"
  close_and_expect_clean_exit "$window"
  ;;
undocked_place_off_every_monitor_comes_inside_the_work_area)
  # Kept on a second monitor that is gone now: the screen is 1920 x 1080.
  printf '[ApplicationSettings][ApplicationSettings]\ndocked=0\nautostart=0\nwindowPosition=2500,1500\n\n' >"$work/app/imgui.ini"
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  read -r x y <<<"$(position_of "$window")"
  width=$(xwininfo -id "$window" | awk '/Width:/ {print $2}')
  height=$(xwininfo -id "$window" | awk '/Height:/ {print $2}')
  ((x >= 0 && y >= 0 && x + width <= 1920 && y + height <= 1080)) ||
    fail "the window is at $x $y, ${width}x${height}, outside the screen"
  close_and_expect_clean_exit "$window"
  ;;
hidden_start_draws_nothing_until_first_shown)
  # The window of a start by hand, as the reference picture.
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  "$tool" still "$window" 2 20 || fail "the window keeps drawing while nothing on it changes"
  import -window "$window" "$work/by_hand.png"
  close_and_expect_clean_exit "$window"
  # At logon: in the tray, with no window and no Vulkan loader or driver.
  start_program --hidden
  wait_until_started
  [ -z "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true)" ] ||
    fail "a window was shown at a start in the tray"
  if maps_vulkan; then fail "Vulkan mapped before the window was shown: $(grep vulkan "/proc/$app_pid/maps" | head -n 3)"; fi
  # The first show draws the whole window, as a start by hand does; two
  # requests at once make one window.
  start_again first &
  first=$!
  start_again second &
  second=$!
  wait "$first" || exit 1
  wait "$second" || exit 1
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  maps_vulkan || fail "no Vulkan loader mapped once the window is drawn"
  "$tool" still "$window" 2 20 || fail "the window keeps drawing while nothing on it changes"
  [ "$(xdotool search --onlyvisible --name '^Oviquel$' | wc -l)" -eq 1 ] || fail "more than one window"
  import -window "$window" "$work/first_shown.png"
  count_differing_pixels by_hand first_shown
  [ "$differing" = 0 ] || fail "first shown, the window differs from a start by hand in $differing pixels"
  close_and_expect_clean_exit "$window"
  [ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
  ;;
autostart_entry_starts_it_in_the_tray)
  # The entry a start by hand writes, launched as the session launches it at
  # logon: the program waits in the tray, with no window and nothing to draw
  # one, until it is first shown.
  export XDG_CONFIG_HOME=$work/config
  entry=$XDG_CONFIG_HOME/autostart/VireloTool.desktop
  printf '[ApplicationSettings][ApplicationSettings]\ndocked=0\nautostart=1\n\n' >"$work/app/imgui.ini"
  start_program
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  close_and_expect_clean_exit "$window"
  [ -f "$entry" ] || fail "no autostart entry after starting with autostart=1"
  (cd "$work/elsewhere" && exec gio launch "$entry" >"$work/out" 2>"$work/err") ||
    fail "gio could not launch the entry: $(cat "$work/err")"
  deadline=$((SECONDS + 20))
  while [ -z "$app_pid" ]; do
    ((SECONDS < deadline)) || fail "the entry started no copy of $work/app/oviquel"
    for pid in $(pgrep -x oviquel); do
      [ "$(readlink "/proc/$pid/exe")" = "$work/app/oviquel" ] && app_pid=$pid
    done
    sleep 0.1
  done
  [ "$(tr '\0' ' ' <"/proc/$app_pid/cmdline")" = "$work/app/oviquel --hidden " ] ||
    fail "started as: $(tr '\0' ' ' <"/proc/$app_pid/cmdline")"
  wait_until_started
  if xdotool search --onlyvisible --pid "$app_pid" >/dev/null 2>&1; then
    fail "a window was shown at a start by the autostart entry"
  fi
  if maps_vulkan; then fail "Vulkan mapped before the window was shown: $(grep vulkan "/proc/$app_pid/maps" | head -n 3)"; fi
  cp "$entry" "$work/entry.before"
  start_again
  window=$(wait_for_window)
  wait_for_first_frame "$window"
  "$tool" close "$window" || fail "the close request could not be sent"
  # Not a child of this shell: its end is watched, its status is gio's.
  wait_until sh -c "! kill -0 $app_pid" || fail "the program did not end after its window was closed"
  app_pid=""
  cmp -s "$entry" "$work/entry.before" || fail "a start by the entry rewrote it: $(cat "$entry")"
  if grep -q "autostart" "$work/out"; then fail "autostart: $(grep autostart "$work/out")"; fi
  ;;
hidden_start_without_vulkan_driver_keeps_running)
  export VK_ICD_FILENAMES=$work/no_such_icd.json
  start_program --hidden
  wait_until_started
  # Each show tries again, says why it cannot draw, and hides the window.
  for attempt in 1 2; do
    start_again
    wait_until sh -c "[ \$(grep -c '^GLFW: Vulkan Not Supported\$' '$work/out') -eq $attempt ]" ||
      fail "show $attempt: standard output: $(cat "$work/out")"
    wait_until sh -c "[ -z \"\$(xdotool search --onlyvisible --pid $app_pid 2>/dev/null)\" ]" ||
      fail "show $attempt: the window stays shown with nothing to draw it"
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended after show $attempt"
  done
  kill -TERM "$app_pid"
  wait_for_exit
  [ "$status" -eq 0 ] || fail "exit status $status when ended from outside"
  ;;
help_names_the_hidden_start)
  "$work/app/oviquel" --help >"$work/out" 2>"$work/err" || fail "--help ended with status $?"
  grep -q -- '--hidden' "$work/out" || fail "--help: $(cat "$work/out")"
  [ ! -s "$work/err" ] || fail "--help wrote to standard error: $(cat "$work/err")"
  [ ! -e "$work/app/imgui.ini" ] || fail "--help started the program"
  ;;
*)
  echo "unknown case: $case" >&2
  exit 2
  ;;
esac
echo "PASS: $case"
