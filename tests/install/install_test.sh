#!/usr/bin/env bash
# The program as installed: `cmake --install` into a staging prefix, and the
# Debian package CPack makes, each run by a user who is not root, from a
# prefix that user cannot write, on the X server of scripts/test-env.sh.
# Usage: install_test.sh BUILD_DIR X11_WINDOW_TOOL CASE
set -euo pipefail
build=$1 tool=$2 case=$3

work=$(mktemp -d /tmp/oviquel-install.XXXXXX)
chmod 755 "$work"
app_pid=""
finish() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -9 "$app_pid"; fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in out err; do [ -s "$work/$f" ] && { echo "--- program std$f:" >&2; cat "$work/$f" >&2; }; done
  exit 1
}

# The user the program runs as: this one, or nobody when the test runs as
# root (root may write anywhere, so a read-only prefix would prove nothing).
user_home=$work/home
mkdir -p "$user_home" "$work/run" "$work/elsewhere"
chmod 700 "$work/run"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$user_home" "$work/run" "$work/elsewhere"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# Started from another directory, with a home and runtime folder of its own
# and none of the caller's configuration.
start_program() {  # executable
  (cd "$work/elsewhere" &&
    exec env -u XDG_CONFIG_HOME -u DBUS_SESSION_BUS_ADDRESS -u PULSE_SERVER \
      HOME="$user_home" XDG_RUNTIME_DIR="$work/run" "${as_user[@]}" "$1" \
      >"$work/out" 2>"$work/err") &
  app_pid=$!
}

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

run_and_close() {  # executable
  start_program "$1"
  local window status=0 deadline
  window=$(wait_for_window)
  "$tool" frames "$window" 1 20 || fail "no frame presented into the window"
  "$tool" close "$window" || fail "the close request could not be sent"
  deadline=$((SECONDS + 20))
  while kill -0 "$app_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the program did not end within 20 s"
    sleep 0.1
  done
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status"
  if grep -q "Failed to find the fonts" "$work/out"; then fail "the fonts were not found"; fi
}

settings=$user_home/.config/oviquel/imgui.ini
entry=$user_home/.config/autostart/VireloTool.desktop

case $case in
staged_prefix_keeps_settings_and_autostart_per_user)
  prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
  chmod -R a-w "$prefix"
  touch "$work/before"
  run_and_close "$prefix/bin/oviquel"
  [ "$(grep -c -x "Settings file: $settings" "$work/out")" -eq 1 ] ||
    fail "the per-user settings file was not named once"
  [ -f "$settings" ] || fail "no $settings"
  [ -z "$(find "$prefix" "$work/elsewhere" -newer "$work/before" -print)" ] ||
    fail "written into the prefix or the starting directory: $(find "$prefix" "$work/elsewhere" -newer "$work/before")"

  # Read back at the next start: autostart stored on registers the installed
  # path, and the entry is still the same after one more restart.
  sed -i 's/^autostart=0$/autostart=1/' "$settings"
  run_and_close "$prefix/bin/oviquel"
  [ -f "$entry" ] || fail "no autostart entry after starting with autostart=1"
  grep -qx "Exec=\"$prefix/bin/oviquel\" --hidden" "$entry" || fail "entry: $(cat "$entry")"
  cp "$entry" "$work/entry.first"
  run_and_close "$prefix/bin/oviquel"
  cmp -s "$entry" "$work/entry.first" || fail "the entry changed: $(cat "$entry")"
  grep -qx "autostart=1" "$settings" || fail "autostart not kept: $(cat "$settings")"
  ;;
debian_package_is_clean_and_runs)
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null
  deb=$(ls "$work"/package/oviquel_*.deb)
  dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort >"$work/files"
  sort >"$work/expected" <<'LIST'
./usr/bin/oviquel
./usr/share/applications/org.oviquel.Oviquel.desktop
./usr/share/doc/oviquel/changelog.gz
./usr/share/doc/oviquel/copyright
./usr/share/icons/hicolor/128x128/apps/org.oviquel.Oviquel.png
./usr/share/icons/hicolor/16x16/apps/org.oviquel.Oviquel.png
./usr/share/icons/hicolor/24x24/apps/org.oviquel.Oviquel.png
./usr/share/icons/hicolor/256x256/apps/org.oviquel.Oviquel.png
./usr/share/icons/hicolor/32x32/apps/org.oviquel.Oviquel.png
./usr/share/icons/hicolor/48x48/apps/org.oviquel.Oviquel.png
./usr/share/icons/hicolor/64x64/apps/org.oviquel.Oviquel.png
./usr/share/icons/hicolor/scalable/apps/org.oviquel.Oviquel.svg
./usr/share/metainfo/org.oviquel.Oviquel.metainfo.xml
./usr/share/oviquel/Montserrat-Regular.ttf
./usr/share/oviquel/remixicon.ttf
LIST
  diff "$work/expected" "$work/files" >&2 || fail "the package's file list"
  dpkg-deb -f "$deb" Depends | grep -q "libvulkan1" || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
  lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || fail "lintian: $(cat "$work/lintian")"

  # Installed by dpkg into a root of its own, so the machine's is untouched.
  root=$work/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless \
    --log=/dev/null -i "$deb" >"$work/dpkg" 2>&1 || fail "dpkg: $(cat "$work/dpkg")"
  desktop-file-validate "$root/usr/share/applications/org.oviquel.Oviquel.desktop" ||
    fail "the desktop entry"
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.oviquel.Oviquel.metainfo.xml" \
    >"$work/appstream" 2>&1 || fail "AppStream: $(cat "$work/appstream")"
  run_and_close "$root/usr/bin/oviquel"
  [ -f "$settings" ] || fail "no $settings"
  ;;
*)
  echo "unknown case: $case" >&2
  exit 2
  ;;
esac
echo "PASS: $case"
