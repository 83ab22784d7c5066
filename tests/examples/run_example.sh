#!/bin/sh
# Runs one example of the gallery and checks what it printed:
#   run_example.sh [--expect REGEX]... [--file NAME]... -- COMMAND [ARGUMENT]...
# The run must end with "Evaluation of script ready." and exit 0, print a line matching each
# REGEX (grep -E), print no numbered warning or error and find a render device when it asked
# for a view; each NAME must then be a file that is not empty (the batch example's outputs).
set -u
expects=""
files=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --expect) expects="$expects
$2"; shift 2 ;;
    --file) files="$files $2"; shift 2 ;;
    *) echo "run_example.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
shift
for name in $files; do rm -f "$name"; done

output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
fail() { echo "FAILED: $1" >&2; exit 1; }

[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(printf '%s\n' "$output" | tail -n 1)" = "Evaluation of script ready." ] || fail "the run did not end as ready"
if printf '%s\n' "$output" | grep -Eq '(^|: )[WE][0-9]{3,4}: |No suitable output device'; then
  fail "a warning, an error or no render device"
fi
# Each expectation on its own line; the first line of the list is empty.
old_ifs=$IFS
IFS='
'
for pattern in $expects; do
  printf '%s\n' "$output" | grep -Eq -- "$pattern" || fail "no line matches: $pattern"
done
IFS=$old_ifs
for name in $files; do [ -s "$name" ] || fail "$name was not written"; done
exit 0
