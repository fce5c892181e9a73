#!/usr/bin/env bash
# Builds the program and starts it. Without a display (a server, a container)
# it starts a private Xvfb with openbox, a tray host (the Xfce panel's status
# tray), lavapipe and a sound server with a few virtual devices, runs the
# program there, saves a screenshot after a few seconds, prints its path and
# ends the program before the servers it runs on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build build/release
exe=$root/build/release/bin/oviquel

if [ -n "${DISPLAY:-}" ]; then
  exec "$exe"
fi

source scripts/lib/services.sh
trap ovq_stop_services EXIT
ovq_private_home
ovq_start_bus
ovq_start_x
ovq_start_tray_host
ovq_start_pulse 3 2
"$exe" &
app=$!
ovq_wait_for 20 xdotool search --onlyvisible --name '^Oviquel$'
sleep 3
shot=$root/build/screenshot.png
import -window root "$shot"
echo "Screenshot: $shot"
# SIGTERM closes the program as its window's close button does; the X server
# and the bus go only after it has ended.
kill -TERM "$app"
wait "$app"
