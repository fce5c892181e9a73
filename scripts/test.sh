#!/usr/bin/env bash
# Builds everything and runs every test: unit tests under ASan and UBSan, the
# threading tests under TSan, the end-to-end and integration tests against a
# private X server, sound server and session bus, then the Windows build under
# Wine. Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

# Every test run again after a failure, named at the end whatever happened.
OVQ_RERUN_LOG=$(mktemp)
export OVQ_RERUN_LOG
summary() {
  echo "== tests run again after a failure"
  if [ -s "$OVQ_RERUN_LOG" ]; then sed 's/^/  /' "$OVQ_RERUN_LOG"; else echo "  none"; fi
  rm -f "$OVQ_RERUN_LOG"
}
trap summary EXIT

configure() {  # build dir, extra cmake args...
  local dir=$1; shift
  # With the tests, whatever the tree was configured with before (the start
  # command builds build/release without them).
  cmake -S . -B "$dir" -G Ninja -DOVIQUEL_WERROR=ON -DOVIQUEL_TESTS=ON "$@" >/dev/null
  cmake --build "$dir"
}

echo "== unit tests (ASan + UBSan)"
configure build/asan -DCMAKE_BUILD_TYPE=Debug -DOVIQUEL_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/asan -L unit --output-on-failure -j "$(nproc)"

echo "== threading tests (TSan)"
configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DOVIQUEL_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan -L threads --output-on-failure --no-tests=ignore
# The sound-server layer's own threads, against a real server.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  scripts/test-env.sh scripts/lib/ctest-with-reruns.sh build/tsan -L e2e -R pulse \
  --output-on-failure --no-tests=ignore

echo "== end-to-end and integration tests (Xvfb, openbox, lavapipe, PulseAudio, D-Bus)"
# Only the tests whose label says a real server's timing can fail them are
# run once more after a failure.
# The benchmarks are built too, so that they keep building; they are not run.
configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVIQUEL_BENCH=ON
scripts/test-env.sh scripts/lib/ctest-with-reruns.sh build/release -L e2e --output-on-failure \
  --no-tests=ignore

if [ -x scripts/test-windows.sh ]; then
  echo "== Windows build under Wine"
  scripts/test-windows.sh
fi
