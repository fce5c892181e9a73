# The private servers the side-by-side benchmarks measure on: a home of
# their own, a session bus, Xvfb with openbox and lavapipe, and a sound
# server that may open enough files for 128 null sinks (its default limit
# stops it at about 60). Sourced from the repository's root; the caller
# starts PulseAudio with the sinks it wants (ovq_start_pulse).
source scripts/lib/services.sh

# The process group of the program being measured, ended with the servers.
program_group=""
bench_finish() {
  if [ -n "$program_group" ]; then kill -KILL -- "-$program_group" 2>/dev/null || true; fi
  ovq_stop_services
}
trap bench_finish EXIT

bench_start_session() {
  ovq_private_home
  mkdir -p "$XDG_CONFIG_HOME/pulse"
  echo "rlimit-nofile = 4096" >"$XDG_CONFIG_HOME/pulse/daemon.conf"
  ovq_start_bus
  ovq_start_x
  # GTK's accessibility bridge would look for a bus of its own.
  export NO_AT_BRIDGE=1
}

# Ends the measured program and what it started, politely first.
stop_program() {
  kill -TERM -- "-$program_group" 2>/dev/null || true
  ovq_wait_for 10 sh -c "! kill -0 $program_group" || kill -KILL -- "-$program_group" 2>/dev/null || true
  program_group=""
}
