#!/usr/bin/env bash
# torvane.exe is one 64-bit console program that runs on any 64-bit Windows
# as it is: it imports only DLLs that every Windows has, none of the
# compiler's own (the C++ run-time, libgcc, the threads library).
#   imports_test.sh OBJDUMP PROGRAM
set -euo pipefail
objdump=$1 program=$2

headers=$("$objdump" -p "$program")
fail() {
  echo "FAIL: $*"
  exit 1
}
grep -q 'file format pei-x86-64' <<<"$headers" || fail "$program is not a 64-bit Windows program"
# Subsystem 3 is the console's (2 would open no console at all).
grep -Eq '^Subsystem[[:space:]]+0*3[[:space:]]' <<<"$headers" ||
  fail "$program is not a console program: $(grep '^Subsystem' <<<"$headers")"

# The system's own DLLs, present on every Windows since XP.
allowed='^(kernel32|advapi32|user32|msvcrt|ntdll)\.dll$'
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ -n "$dlls" ] || fail "no imports found in $program"
while read -r dll; do
  if ! grep -Eqi "$allowed" <<<"$dll"; then
    fail "$program imports $dll, which Windows does not have"
  fi
done <<<"$dlls"
echo "imports: $(tr '\n' ' ' <<<"$dlls")"
