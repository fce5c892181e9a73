#!/usr/bin/env bash
# The shipped executable as Windows' loader sees it: a windowed program whose
# load-time imports are Windows' own DLLs only (the C++ run time is linked in,
# and vulkan-1.dll is delay-loaded, so a system without Vulkan still starts
# it), with the program's resources.
# Usage: executable_test.sh OBJDUMP PROGRAM
set -euo pipefail
objdump=$1 program=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
headers=$("$objdump" -p "$program")

grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "not a windowed (GUI subsystem) program"

imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || fail "no import table found"
while read -r dll; do
  case $dll in
  vulkan-1.dll) fail "vulkan-1.dll is a load-time import" ;;
  kernel32.dll | user32.dll | gdi32.dll | shell32.dll | ole32.dll | oleaut32.dll | advapi32.dll | \
    comctl32.dll | imm32.dll | msvcrt.dll | dwrite.dll | version.dll | shlwapi.dll | api-ms-win-*.dll) ;;
  *) fail "imports $dll, which Windows does not ship" ;;
  esac
done <<<"$imports"
grep -q -a 'vulkan-1.dll' "$program" || fail "vulkan-1.dll is not referenced at all"

"$objdump" -h "$program" | grep -q ' \.rsrc ' || fail "no resources"
echo "PASS: $(wc -l <<<"$imports") system DLLs imported at load time"
