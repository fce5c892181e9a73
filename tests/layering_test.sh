#!/usr/bin/env bash
# The import arrows of docs/architecture.md: a folder of src/ includes its own
# headers and those of folders below it, never one above or beside it.
#   app > ui > desktop > audio, window > util > platform
# Usage: layering_test.sh SRC_DIR
set -euo pipefail
src=$1

declare -A rank=([platform]=0 [util]=1 [audio]=2 [window]=2 [desktop]=3 [ui]=4 [app]=5)
status=0
while IFS= read -r hit; do
  file=${hit%%:*}
  from=${file#"$src"/}
  from=${from%%/*}
  to=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"${hit#*:}")
  [ -n "${rank[$from]:-}" ] && [ -n "${rank[$to]:-}" ] || continue
  if [ "$from" != "$to" ] && [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
    echo "FAIL: $from includes $to, which is not below it: ${file#"$src"/}: ${hit#*:}" >&2
    status=1
  fi
done < <(grep -rHE '^#include "[^/"]+/' "$src" --include='*.h' --include='*.cpp')
[ "$status" -eq 0 ] && echo "PASS: every include runs down the layers"
exit $status
