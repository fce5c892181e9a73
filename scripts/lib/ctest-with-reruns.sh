#!/usr/bin/env bash
# Runs ctest; a failed test labelled e2e_server_timing, one that a real server's
# timing can fail (the sound server's events come on its schedule, not the
# test's), is run once more. Every other failure stands. Each rerun is named
# on the way and, when OVQ_RERUN_LOG names a file, appended to it for the
# summary at the end of scripts/test.sh.
# Usage: scripts/lib/ctest-with-reruns.sh BUILD_DIR CTEST_ARGUMENTS...
set -uo pipefail
dir=$1
shift
failed_log=$dir/Testing/Temporary/LastTestsFailed.log

rm -f "$failed_log"
ctest --test-dir "$dir" "$@" && exit 0
# ctest failed without a failing test (none found, a bad argument).
[ -s "$failed_log" ] || exit 1

rerunnable=$(ctest --test-dir "$dir" -N -L '^e2e_server_timing$' | sed -n 's/^ *Test *#\([0-9]*\):.*/\1/p')
status=0
numbers=()
declare -A names
while IFS=: read -r number name; do
  if grep -qx "$number" <<<"$rerunnable"; then
    numbers+=("$number")
    names[$number]=$name
  else
    status=1
  fi
done <"$failed_log"
[ "${#numbers[@]}" -gt 0 ] || exit 1

echo "== ${#numbers[@]} failed test(s) run once more, as a real server's timing can fail them"
rm -f "$failed_log"
list=$(IFS=,; echo "${numbers[*]}")
ctest --test-dir "$dir" -I "0,0,0,$list" --output-on-failure || status=1
for number in "${numbers[@]}"; do
  if [ -f "$failed_log" ] && grep -q "^$number:" "$failed_log"; then
    line="${names[$number]}: failed again"
  else
    line="${names[$number]}: passed when run again"
  fi
  echo "rerun: $line"
  if [ -n "${OVQ_RERUN_LOG:-}" ]; then echo "$line" >>"$OVQ_RERUN_LOG"; fi
done
exit $status
