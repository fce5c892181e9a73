# Private instances of the services the program meets on a desktop: a session
# bus, an X server with a window manager, a sound server. Sourced by the
# scripts; every process started here is recorded and stopped by PID.
# shellcheck shell=bash

OVQ_PIDS=()

ovq_stop_services() {
  local pid
  for ((i = ${#OVQ_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${OVQ_PIDS[i]}
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${OVQ_PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  OVQ_PIDS=()
}

# A private HOME and runtime directory, so nothing of the user's is touched.
ovq_private_home() {
  OVQ_TMP=$(mktemp -d /tmp/oviquel-env.XXXXXX)
  export HOME=$OVQ_TMP/home XDG_RUNTIME_DIR=$OVQ_TMP/run
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" && mkdir -m 700 -p "$XDG_RUNTIME_DIR"
}

ovq_wait_for() {  # seconds, command...
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    if ((SECONDS >= deadline)); then echo "timed out waiting for: $*" >&2; return 1; fi
    sleep 0.1
  done
}

ovq_start_bus() {
  local out
  out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog)
  export DBUS_SESSION_BUS_ADDRESS=$(echo "$out" | sed -n 1p)
  OVQ_PIDS+=("$(echo "$out" | sed -n 2p)")
}

ovq_start_x() {
  # The server takes a free display number itself and writes it out once it
  # listens: a number picked here could be taken by another run starting at
  # the same moment, whose server the tests would then talk to.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$OVQ_TMP/display" \
    >"$OVQ_TMP/xvfb.log" 2>&1 &
  OVQ_PID_X=$!
  OVQ_PIDS+=($OVQ_PID_X)
  ovq_wait_for 20 test -s "$OVQ_TMP/display"
  export DISPLAY=":$(head -n 1 "$OVQ_TMP/display")"
  ovq_wait_for 20 xdpyinfo
  openbox --sm-disable >"$OVQ_TMP/openbox.log" 2>&1 &
  OVQ_PIDS+=($!)
  # openbox owns the screen once it has set its supporting-WM property.
  ovq_wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
  export VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
}

# A real tray host: the Xfce panel with only its status tray, along the
# bottom of the screen (needs ovq_start_bus and ovq_start_x first).
ovq_start_tray_host() {
  local conf=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
  mkdir -p "$conf"
  cat >"$conf/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=960;y=1065"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML
  xfce4-panel >"$OVQ_TMP/panel.log" 2>&1 &
  OVQ_PIDS+=($!)
  ovq_wait_for 20 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher |
    grep -q "boolean true"'
}

# Three virtual sinks and two virtual sources, unless told otherwise.
ovq_start_pulse() {
  local sinks=${1:-3} sources=${2:-2} conf=$OVQ_TMP/pulse.pa i
  {
    echo "load-module module-native-protocol-unix"
    for ((i = 1; i <= sinks; i++)); do
      echo "load-module module-null-sink sink_name=ovq_sink_$i sink_properties=\"device.description='Test Sink $i'\""
    done
    for ((i = 1; i <= sources; i++)); do
      echo "load-module module-null-source source_name=ovq_source_$i description=\"Test Source $i\""
    done
  } >"$conf"
  pulseaudio -n -F "$conf" --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no --disable-shm=no >"$OVQ_TMP/pulse.log" 2>&1 &
  OVQ_PID_PULSE=$!
  OVQ_PIDS+=($OVQ_PID_PULSE)
  export OVQ_PULSE_CONFIG=$conf
  # A broken config line does not stop the daemon: count what it made.
  ovq_wait_for 20 sh -c "[ \$(pactl list short sinks | wc -l) -eq $sinks ]"
}

# A Wayland session: sway headless, run as nobody (it refuses root), with
# XWayland for the program and its bar's tray (swaybar is a
# StatusNotifierWatcher and host) along the top of a 1920x1080 output. The
# bar runs as nobody too, so it comes with a session bus any user may join;
# XWayland lets root's clients in. Exports DISPLAY (XWayland),
# WAYLAND_DISPLAY (a path), SWAYSOCK and DBUS_SESSION_BUS_ADDRESS.
ovq_start_sway() {
  local sway=$OVQ_TMP/sway out
  cat >"$OVQ_TMP/any-user-bus.conf" <<'XML'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
XML
  out=$(dbus-daemon --config-file="$OVQ_TMP/any-user-bus.conf" --fork --print-address=1 \
    --print-pid=1 --nosyslog)
  export DBUS_SESSION_BUS_ADDRESS=$(echo "$out" | sed -n 1p)
  OVQ_PIDS+=("$(echo "$out" | sed -n 2p)")

  # nobody's own runtime directory, in a folder nobody may pass through.
  chmod 711 "$OVQ_TMP"
  mkdir -p "$sway" && mkdir -m 700 "$sway/run"
  cat >"$sway/config" <<CONF
xwayland enable
output HEADLESS-1 resolution 1920x1080 position 0 0
bar {
  position top
  tray_output *
  status_command while :; do echo; sleep 3600; done
}
exec sh -c 'xhost +si:localuser:root && echo "\$DISPLAY \$WAYLAND_DISPLAY" >$sway/displays.new && mv $sway/displays.new $sway/displays'
CONF
  chown -R 65534:65534 "$sway"
  env -i PATH=/usr/bin:/bin HOME="$sway" XDG_RUNTIME_DIR="$sway/run" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
    setpriv --reuid=65534 --regid=65534 --clear-groups sway -c "$sway/config" \
    >"$OVQ_TMP/sway.log" 2>&1 &
  OVQ_PIDS+=($!)
  ovq_wait_for 20 test -s "$sway/displays" || return 1
  local display wayland
  read -r display wayland <"$sway/displays"
  export DISPLAY=$display WAYLAND_DISPLAY=$sway/run/$wayland
  export SWAYSOCK=$(ls "$sway"/run/sway-ipc.*.sock)
  export VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
  ovq_wait_for 20 xdpyinfo || return 1
  ovq_wait_for 20 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher |
    grep -q "boolean true"'
}
