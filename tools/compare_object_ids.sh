#!/usr/bin/env bash
# Runs every script of the corpus (tests/scripts) and of bench/ through two builds of orx-run with
# the identifier trace on (ORX_TRACE_IDS) and compares, script by script, the output and the
# identifier and type of every object registered. Factories are left out of the comparison: a
# scope that is never made, or whose factory is never copied, still reserves their identifiers,
# so every other object keeps its identifier exactly.
#   tools/compare_object_ids.sh BEFORE/orx-run AFTER/orx-run [SCRIPT...]
# Exit status 0 when nothing differs.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
before=${1:?orx-run of the build before}
after=${2:?orx-run of the build after}
shift 2
if [ $# -eq 0 ]; then
  mapfile -t scripts < <(find "$here/tests/scripts" "$here/bench" -name '*.orx' | sort)
else
  scripts=("$@")
fi

trace() {  # the output lines, then the identifier trace without factories
  local out err
  out=$(mktemp); err=$(mktemp)
  ORX_TRACE_IDS=1 "$1" "$2" >"$out" 2>"$err"
  echo "status $?"
  cat "$out"
  grep '^id ' "$err" | grep -v ' Factory$'
  rm -f "$out" "$err"
}

differing=0
for script in "${scripts[@]}"; do
  if ! diff <(trace "$before" "$script") <(trace "$after" "$script") >/tmp/compare_object_ids.$$; then
    echo "DIFFERS: ${script#$here/}"
    head -20 /tmp/compare_object_ids.$$
    differing=$((differing + 1))
  fi
done
rm -f /tmp/compare_object_ids.$$
echo "${#scripts[@]} scripts compared, $differing differ"
[ "$differing" -eq 0 ]
