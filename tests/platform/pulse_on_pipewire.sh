#!/usr/bin/env bash
# Runs the sound server tests again on PipeWire's pulse server, where a
# default change lands after the call that asked for it. Starts PipeWire,
# WirePlumber and pipewire-pulse in a fresh private home with the devices the
# tests expect: sinks ovq_sink_1..3, virtual sources ovq_source_1..2.
# Usage: pulse_on_pipewire.sh TEST-BINARY   (exit 77: PipeWire not installed)
set -euo pipefail
tests=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v pipewire-pulse >/dev/null && command -v wireplumber >/dev/null || exit 77
source "$here/../../scripts/lib/services.sh"

trap ovq_stop_services EXIT
ovq_private_home
ovq_start_bus
unset PULSE_SERVER
pipewire >"$OVQ_TMP/pipewire.log" 2>&1 &
OVQ_PIDS+=($!)
ovq_wait_for 20 test -S "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$OVQ_TMP/wireplumber.log" 2>&1 &
OVQ_PIDS+=($!)
# The pulse server is started through a control script, which the restart
# test uses to kill it (as a crash) and to start it again.
control=$OVQ_TMP/pulse-control.sh
pidfile=$OVQ_TMP/pipewire-pulse.pid
cat >"$control" <<EOF
#!/usr/bin/env bash
# Usage: pulse-control.sh kill|start
case "\$1" in
  kill) pid=\$(cat "$pidfile"); kill -9 "\$pid"
        while kill -0 "\$pid" 2>/dev/null; do sleep 0.05; done ;;
  start) pipewire-pulse >>"$OVQ_TMP/pipewire-pulse.log" 2>&1 </dev/null &
         echo \$! >"$pidfile" ;;
esac
EOF
chmod +x "$control"
trap 'kill "$(cat "$pidfile")" 2>/dev/null; ovq_stop_services' EXIT
# pipewire-pulse gives up when its runtime folder appears between its check
# and its mkdir, and the pactl below makes that folder as a client: made first.
mkdir -m 700 -p "$XDG_RUNTIME_DIR/pulse"
"$control" start
ovq_wait_for 20 pactl info

# Made as PipeWire nodes: pipewire-pulse's module arguments cut a
# description at its first blank.
node() {  # name, description, media class
  pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=$1
    node.description=\"$2\" media.class=$3 object.linger=true audio.position=[FL FR] }" >/dev/null
}
for i in 1 2 3; do node ovq_sink_$i "Test Sink $i" Audio/Sink; done
for i in 1 2; do node ovq_source_$i "Test Source $i" Audio/Source/Virtual; done
ovq_wait_for 20 sh -c '[ "$(pactl list short sinks | wc -l)" -eq 3 ] &&
  [ "$(pactl list short sources | grep -c ovq_source_)" -eq 2 ]'
# The defaults the tests start from; WirePlumber applies them a moment later.
pactl set-default-sink ovq_sink_1
pactl set-default-source ovq_source_1
ovq_wait_for 20 sh -c '[ "$(pactl get-default-sink)" = ovq_sink_1 ] &&
  [ "$(pactl get-default-source)" = ovq_source_1 ]'

# The restart tests bring a server of their own, which is not this one.
"$tests" --gtest_filter='-PulseRestartTest.*:PulseNoServerTest.*:PulseLiveModelTest.*:PulseServerRestartTest.*'
# This one restarts this server.
OVQ_SERVER_CONTROL=$control "$tests" --gtest_filter='PulseServerRestartTest.*'
