#!/usr/bin/env bash
# Runs every script of the corpus (tests/scripts), or the scripts given, through two builds of
# orx-run and compares, script by script, the output and the identifier and class of every object registered,
# in order. The identifiers are read by the debugger at each registration (the builds need debug
# information, as RelWithDebInfo has), so a build from before any change can be compared as it is.
# Factories are left out: a scope that is never made still reserves its own and its factory's
# identifiers, so every other object must keep its identifier exactly.
#   tools/compare_object_ids.sh BEFORE/orx-run AFTER/orx-run [SCRIPT...]
# Exit status 0 when nothing differs.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
before=${1:?orx-run of the build before}
after=${2:?orx-run of the build after}
shift 2
command -v gdb >/dev/null || { echo "needs gdb"; exit 1; }
if [ $# -eq 0 ]; then
  mapfile -t scripts < <(find "$here/tests/scripts" -name '*.orx' | sort)
else
  scripts=("$@")
fi

commands=$(mktemp)
cat >"$commands" <<'GDB'
set pagination off
set confirm off
set breakpoint pending on
break CRootContext::RegisterObject
commands
silent
python
o = gdb.parse_and_eval('object')
n = gdb.parse_and_eval('g_nextObjectId')
try:
    n = int(n)
except gdb.error:
    n = int(n['_M_i'])  # the counter as a std::atomic
# On a line of its own: the script's output may have left a line unfinished.
print("\nid %d %s" % (n, o.dynamic_type.target().name))
end
continue
end
run
quit
GDB

trace() {  # the output lines, then the identifiers of the registered objects without factories
  local out
  out=$(mktemp)
  "$1" "$2" >"$out" 2>&1
  echo "status $?"
  cat "$out"
  gdb -q -batch -x "$commands" --args "$1" "$2" 2>/dev/null | grep '^id ' | grep -v ' CFactory$'
  rm -f "$out"
}

differing=0
for script in "${scripts[@]}"; do
  if ! diff <(trace "$before" "$script") <(trace "$after" "$script") >/tmp/compare_object_ids.$$; then
    echo "DIFFERS: ${script#$here/}"
    head -20 /tmp/compare_object_ids.$$
    differing=$((differing + 1))
  fi
done
rm -f /tmp/compare_object_ids.$$ "$commands"
echo "${#scripts[@]} scripts compared, $differing differ"
[ "$differing" -eq 0 ]
