#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 and runs its tests under Wine:
# the unit and threading tests of every part, the Windows integration tests
# against Wine's own Core Audio (over a private PulseAudio), registry and
# shell, and the executable end to end on a private X server. Wine's prefix
# lives in the build tree; its server is stopped when the script ends,
# whatever happened.
# Usage: scripts/test-windows.sh [build dir, default build/windows]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Wine's processes want a session bus of their own. They also run without
# address-space randomisation (inherited by every process started from here):
# Debian's wine64 has no preloader and sits at a fixed address, and a heap
# randomly placed above it now and then takes the page Wine needs for its
# shared user data ("failed to map the shared user data: c0000018"), which
# ends a test before it starts.
if [ -z "${OVQ_WINDOWS_SESSION:-}" ]; then
  OVQ_WINDOWS_SESSION=1 exec setarch "$(uname -m)" --addr-no-randomize \
    dbus-run-session -- bash "$0" "$@"
fi

build=${1:-build/windows}
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Debug -DOVIQUEL_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

source scripts/lib/services.sh
export WINEPREFIX=$root/$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No .NET or Gecko installers on a fresh prefix: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
stop_all() {
  wineserver -k 2>/dev/null || true
  ovq_stop_services
}
trap stop_all EXIT

ovq_private_home
ovq_start_x
ovq_start_pulse 3 2

# A persistent server (a leftover one of this prefix goes first), and Wine's
# own processes started here with their output detached: started by the
# first test instead, they would inherit ctest's pipes and ctest would wait
# for them until its timeout.
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null && wineserver -w || true
wineserver -p </dev/null >/dev/null 2>&1
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix"
  wineboot --init </dev/null >/dev/null 2>&1
fi
wine cmd /c exit </dev/null >/dev/null 2>&1

# Both sets run, whatever the first one's outcome.
status=0
# The threading tests too: no ThreadSanitizer here, but Windows' own threads.
echo "== Windows unit and threading tests (Wine)"
ctest --test-dir "$build" -L 'unit|threads' --output-on-failure -j "$(nproc)" --timeout 120 ||
  status=1
echo "== Windows integration and end-to-end tests (Wine, PulseAudio, Xvfb)"
scripts/lib/ctest-with-reruns.sh "$build" -L e2e --output-on-failure --timeout 120 --no-tests=error ||
  status=1
exit $status
