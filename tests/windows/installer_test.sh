#!/usr/bin/env bash
# The installer as a user meets it: installed silently under Wine, the
# program started from its Start-menu entry on the X server of
# scripts/test-windows.sh, then uninstalled silently with the command the
# Uninstall key gives. Leaves the prefix as it found it.
# Usage: installer_test.sh INSTALLER FONT_FOLDER SHELL_TOOL CASE
set -euo pipefail
installer=$1 font_folder=$2 shell_tool=$3 case=$4

work=$(mktemp -d /tmp/oviquel-setup.XXXXXX)
app_pid=""
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Wine's console tools end their lines with CR LF.
wine_tool() { wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }
unix_path() { wine_tool winepath -u "$1"; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Oviquel'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
key_exists() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
value_exists() { wine reg query "$1" /v "$2" </dev/null >/dev/null 2>&1; }
# A value's data as reg query prints it (a DWORD as 0x...); the paths here
# are ASCII, so the console's code page does not matter.
value() {  # key name
  wine_tool reg query "$1" /v "$2" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

version=$(basename "$installer" | sed -n 's/^oviquel-\(.*\)-setup\.exe$/\1/p')
[ -n "$version" ] || fail "no version in the installer's name $installer"
install_dir="$(wine_tool cmd /c echo %LOCALAPPDATA%)\\Programs\\Oviquel"
settings_dir="$(wine_tool cmd /c echo %APPDATA%)\\Oviquel"
link="$(wine_tool cmd /c echo %APPDATA%)\\Microsoft\\Windows\\Start Menu\\Programs\\Oviquel.lnk"
installed=$(unix_path "$install_dir")
settings=$(unix_path "$settings_dir")

# What an install and the program leave, removed before (a run that was
# interrupted) and after.
remove_everything() {
  if key_exists "$uninstall_key"; then wine_tool reg delete "$uninstall_key" /f >/dev/null; fi
  if value_exists "$run_key" VireloTool; then
    wine_tool reg delete "$run_key" /v VireloTool /f >/dev/null
  fi
  rm -rf "$installed" "$settings" "$(unix_path "$link")"
}
finish() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -9 "$app_pid"; fi
  # An uninstaller a failed case left on a page (its copy in %TEMP% is no
  # child of this script) goes with its X connection.
  if left=$(xdotool search --onlyvisible --name '^Oviquel Uninstall' 2>/dev/null); then
    for window in $left; do xdotool windowkill "$window"; done
  fi
  remove_everything
  rm -rf "$work"
}
trap finish EXIT
remove_everything

# Polls a condition, for at most 30 s.
wait_until() {  # description, command...
  local what=$1 deadline=$((SECONDS + 30))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out waiting until $what"
    sleep 0.1
  done
}

install_silently() {
  wine "$installer" /S </dev/null >/dev/null 2>&1 || fail "the silent install failed"
  key_exists "$uninstall_key" || fail "no Uninstall key after the install"
}
# With the command the Uninstall key holds, as a package manager would run
# it; the uninstaller carries on from a copy of itself, and removes the key
# last.
uninstall_silently() {  # extra arguments
  local command program
  command=$(value "$uninstall_key" QuietUninstallString)
  program=$(sed -n 's/^"\([^"]*\)" \/S$/\1/p' <<<"$command")
  [ -n "$program" ] || fail "QuietUninstallString is '$command'"
  wine "$program" /S "$@" </dev/null >/dev/null 2>&1 || fail "the silent uninstall failed"
  wait_until "the uninstaller removes the Uninstall key" eval '! key_exists "$uninstall_key"'
  [ ! -e "$installed" ] || fail "left behind: $(find "$installed")"
  [ ! -e "$(unix_path "$link")" ] || fail "the Start-menu entry is still there"
}

# The settings section as the program writes it.
settings_section() {  # docked autostart
  printf '[ApplicationSettings][ApplicationSettings]\r\ndocked=%s\r\nautostart=%s\r\nshowDisabledDevices=0\r\n\r\n' "$1" "$2"
}

case $case in
installs_starts_from_the_start_menu_and_uninstalls_keeping_the_settings)
  install_silently
  [ "$(cd "$installed" && find . -type f | sed 's|^\./||' | sort)" = "$(printf '%s\n' LICENSE \
    bin/oviquel.exe share/oviquel/Montserrat-Regular.ttf share/oviquel/remixicon.ttf uninstall.exe)" ] ||
    fail "installed: $(cd "$installed" && find . -type f)"
  for font in Montserrat-Regular.ttf remixicon.ttf; do
    cmp -s "$font_folder/$font" "$installed/share/oviquel/$font" || fail "$font differs"
  done

  while IFS='|' read -r name expected; do
    actual=$(value "$uninstall_key" "$name")
    [ "$actual" = "$expected" ] || fail "Uninstall key: $name is '$actual', not '$expected'"
  done <<EOF
DisplayName|Oviquel
DisplayVersion|$version
Publisher|The Oviquel developers
InstallLocation|$install_dir
DisplayIcon|$install_dir\\bin\\oviquel.exe,0
UninstallString|"$install_dir\\uninstall.exe"
QuietUninstallString|"$install_dir\\uninstall.exe" /S
NoModify|0x1
NoRepair|0x1
EOF
  # In KiB: the program's files, the uninstaller aside.
  size=$(($(value "$uninstall_key" EstimatedSize)))
  files=$(($(cd "$installed" && cat LICENSE bin/oviquel.exe share/oviquel/*.ttf | wc -c) / 1024))
  ((size >= files && size <= files + 8)) || fail "EstimatedSize $size KiB for $files KiB of files"

  # The Start-menu entry starts the installed program, with no arguments.
  [ -f "$(unix_path "$link")" ] || fail "no Start-menu entry"
  [ "$(wine_tool "$shell_tool" link "$link")" = "$(printf '%s\n' "$install_dir\bin\oviquel.exe" '')" ] ||
    fail "the Start-menu entry starts: $(wine_tool "$shell_tool" link "$link")"
  # Started so, with autostart switched on in the settings it finds in
  # %APPDATA%\Oviquel: an installed copy keeps them there, not beside
  # itself, and registers the installed path to start. (Through "start" and
  # the shortcut itself its exit status would be lost.)
  mkdir -p "$settings"
  settings_section 0 1 >"$settings/imgui.ini"
  (cd "$work" && exec wine "$install_dir\bin\oviquel.exe" </dev/null >"$work/out" 2>"$work/err") &
  app_pid=$!
  window_shown() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
    xdotool search --onlyvisible --name '^Oviquel$' >/dev/null 2>&1
  }
  wait_until "the window shows" window_shown
  window=$(xdotool search --onlyvisible --name '^Oviquel$' | head -n 1)
  window_drawn() {
    import -window "$window" "$work/window.png" 2>/dev/null &&
      [ "$(convert "$work/window.png" -format %k info:)" -gt 16 ]
  }
  wait_until "the window draws its interface" window_drawn
  wine "$shell_tool" close </dev/null || fail "the close request could not be sent"
  wait_until "the program ends" eval '! kill -0 $app_pid 2>/dev/null'
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after the window was closed"
  [ "$(grep -c '^autostart=1' "$settings/imgui.ini")" -eq 1 ] || fail "the settings were not kept"
  [ ! -e "$installed/bin/imgui.ini" ] || fail "imgui.ini written beside the installed program"
  sed -i 's/\r$//' "$work/out"
  grep -q -x -F "Settings file: $settings_dir\imgui.ini" "$work/out" ||
    fail "the settings file was not named: $(cat "$work/out")"
  ! grep -q '^Failed to find the fonts' "$work/out" || fail "the fonts were not found"
  run=$(value "$run_key" VireloTool)
  [ "$run" = "\"$install_dir\\bin\\oviquel.exe\" --hidden" ] || fail "Run value: '$run'"

  uninstall_silently
  ! value_exists "$run_key" VireloTool || fail "the Run value is still there"
  grep -q '^autostart=1' "$settings/imgui.ini" || fail "the settings were removed"
  ;;
uninstall_switch_removes_the_settings_and_leaves_another_copys_autostart)
  install_silently
  mkdir -p "$settings"
  settings_section 0 0 >"$settings/imgui.ini"
  portable='"C:\Tools\Oviquel\oviquel.exe" --hidden'
  wine_tool reg add "$run_key" /v VireloTool /d "$portable" /f >/dev/null
  [ "$(value "$run_key" VireloTool)" = "$portable" ] || fail "could not set the Run value"
  uninstall_silently /RemoveSettings
  [ ! -e "$settings" ] || fail "the settings folder is still there"
  [ "$(value "$run_key" VireloTool)" = "$portable" ] || fail "another copy's Run value was touched"
  ;;
uninstall_removes_an_earlier_versions_autostart)
  # Earlier versions registered the quoted path alone.
  install_silently
  earlier="\"$install_dir\\bin\\oviquel.exe\""
  wine_tool reg add "$run_key" /v VireloTool /d "$earlier" /f >/dev/null
  [ "$(value "$run_key" VireloTool)" = "$earlier" ] || fail "could not set the Run value"
  uninstall_silently
  ! value_exists "$run_key" VireloTool || fail "the Run value is still there: $(value "$run_key" VireloTool)"
  ;;
uninstall_page_box_removes_the_settings)
  install_silently
  mkdir -p "$settings"
  settings_section 0 0 >"$settings/imgui.ini"
  command=$(value "$uninstall_key" UninstallString)
  program=$(sed -n 's/^"\([^"]*\)"$/\1/p' <<<"$command")
  [ -n "$program" ] || fail "UninstallString is '$command'"
  (exec wine "$program" </dev/null >/dev/null 2>&1) &
  # The uninstaller's pages, told apart by their controls; the keys go to
  # its window on the X server, as a user's would.
  title="Oviquel Uninstall"
  control() { wine_tool "$shell_tool" control "$title" "$1"; }
  shows() { control "$1" >/dev/null; }
  # Wine may give the window a new X window between pages: found afresh.
  press() {
    local window
    window=$(xdotool search --onlyvisible --name "^$title" | head -n 1)
    [ -n "$window" ] || fail "no window '$title' on the X server"
    xdotool windowactivate --sync "$window"
    xdotool key "$1"
  }
  wait_until "the confirmation page shows" shows "&Next >"
  press Return
  wait_until "the settings page shows" shows "&Remove my settings too"
  [ "$(control "&Remove my settings too")" = unchecked ] || fail "the box is ticked at first"
  press alt+r
  wait_until "the box is ticked" eval '[ "$(control "&Remove my settings too")" = checked ]'
  press Return
  wait_until "the uninstaller removes the Uninstall key" eval '! key_exists "$uninstall_key"'
  [ ! -e "$settings" ] || fail "the settings folder is still there"
  [ ! -e "$installed" ] || fail "left behind: $(find "$installed")"
  wait_until "the last page offers to close" shows "&Close"
  press Return
  wait_until "the uninstaller's window closes" eval '! xdotool search --onlyvisible --name "^$title" >/dev/null'
  ;;
*)
  echo "unknown case: $case" >&2
  exit 2
  ;;
esac
echo "PASS: $case"
