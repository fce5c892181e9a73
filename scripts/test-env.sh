#!/usr/bin/env bash
# Runs a command among private services: a session bus, Xvfb with openbox and
# lavapipe, a PulseAudio server with three virtual sinks and two sources.
# Everything started is stopped by PID, whatever the command's outcome.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/services.sh"

trap ovq_stop_services EXIT
ovq_private_home
ovq_start_bus
ovq_start_x
ovq_start_pulse 3 2
set +e
"$@"
rc=$?
set -e
exit $rc
