#!/usr/bin/env bash
# From the sound server's event to the change on screen, on private servers
# (a session bus, Xvfb with openbox and lavapipe, PulseAudio with 3 virtual
# sinks and 2 virtual sources): a sink plugged in, for Oviquel and for the
# desktop's own mixer (pavucontrol -t 3, its output devices), and a server
# killed and started again, for Oviquel, from the moment the new server
# accepts connections. Median of RUNS of each, in milliseconds.
# Usage: bench/event_to_screen.sh [RUNS]   (10 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-10}
build=${OVIQUEL_BENCH_BUILD:-build/bench}

bash scripts/install-deps.sh >/dev/null
command -v pavucontrol >/dev/null || apt-get install -y pavucontrol >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVIQUEL_BENCH=ON -DOVIQUEL_TESTS=OFF >/dev/null
cmake --build "$build" --target oviquel oviquel_fonts event_to_screen >/dev/null
bin=$(cd "$build/bin" && pwd)

source scripts/lib/services.sh
pidfile=""
finish() {
  if [ -n "$pidfile" ] && [ -f "$pidfile" ]; then kill "$(cat "$pidfile")" 2>/dev/null || true; fi
  ovq_stop_services
}
trap finish EXIT
ovq_private_home
ovq_start_bus
ovq_start_x

# PulseAudio on a socket of its own, through a control that kills it (as a
# crash) and starts it again with the same devices.
socket=$XDG_RUNTIME_DIR/bench-pulse
config=$OVQ_TMP/bench-pulse.pa
pidfile=$OVQ_TMP/bench-pulse.pid
{
  echo "load-module module-native-protocol-unix socket=$socket"
  for i in 1 2 3; do
    echo "load-module module-null-sink sink_name=ovq_sink_$i sink_properties=\"device.description='Test Sink $i'\""
  done
  for i in 1 2; do
    echo "load-module module-null-source source_name=ovq_source_$i description=\"Test Source $i\""
  done
} >"$config"
control=$OVQ_TMP/bench-pulse-control.sh
cat >"$control" <<EOF
#!/usr/bin/env bash
# Usage: bench-pulse-control.sh kill|start
case "\$1" in
  kill) pid=\$(cat "$pidfile"); kill -9 "\$pid"
        while kill -0 "\$pid" 2>/dev/null; do sleep 0.01; done; rm -f "$socket" ;;
  start) pulseaudio -n -F "$config" --daemonize=no --exit-idle-time=-1 --disallow-exit \
           --use-pid-file=no >>"$OVQ_TMP/bench-pulse.log" 2>&1 </dev/null &
         echo \$! >"$pidfile" ;;
esac
EOF
chmod +x "$control"
export PULSE_SERVER=unix:$socket OVQ_SERVER_CONTROL=$control
"$control" start
ovq_wait_for 20 sh -c '[ "$(pactl list short sinks | wc -l)" -eq 3 ]'

# Each program from a fresh directory, so that no run finds another's settings.
fresh_copy() {
  local directory
  directory=$(mktemp -d "$OVQ_TMP/oviquel.XXXXXX")
  cp "$bin/oviquel" "$bin"/*.ttf "$directory/"
  echo "$directory/oviquel"
}

echo "From the server's event to the window's next damage, median of $runs (ms):"
printf '  %-36s %s\n' "plug, Oviquel:" "$("$bin/event_to_screen" plug "$runs" "$(fresh_copy)")"
printf '  %-36s %s\n' "plug, pavucontrol -t 3:" "$("$bin/event_to_screen" plug "$runs" pavucontrol -t 3)"
printf '  %-36s %s\n' "restart (from accepting), Oviquel:" \
  "$("$bin/event_to_screen" restart "$runs" "$(fresh_copy)")"
