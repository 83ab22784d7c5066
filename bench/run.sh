#!/usr/bin/env bash
# Times each benchmark script in orx-run and the same program in Python 3 and Lua 5.4, side by
# side in one run, and prints Orrikan's time relative to each, with the peak memory of each orx
# run. A measurement, not a test.
#
# Times are CPU seconds (user + system) of the whole process, the best of $BENCH_RUNS runs
# (default 5), net of start-up: the best time of an empty script in the same language is
# subtracted. orx-run's wall time would include its polling for the end of the run.
#   bench/run.sh [NAME...]       (names of bench/*.orx; all but empty when none given)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
orx=${ORX_RUN:-$here/../build/bin/orx-run}
runs=${BENCH_RUNS:-5}
[ -x "$orx" ] || { echo "build orx-run first (make build)"; exit 1; }

# "CPU-seconds peak-KB" of one run of a command, its output discarded. The child's resource usage
# is read to the microsecond (time(1) prints hundredths, too coarse for the short runs).
measure() {
  "$python" -S -E -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.4f %d" % (r.ru_utime + r.ru_stime, r.ru_maxrss))' "$@"
}

# The best CPU time and the peak memory of that run, over $runs runs.
best() {
  local best="" kb="" t m
  for _ in $(seq "$runs"); do
    read -r t m < <(measure "$@")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; kb=$m; fi
  done
  echo "$best $kb"
}

has() { command -v "$1" >/dev/null; }
# The interpreter itself, not a version manager's wrapper script, whose start-up would dominate;
# without site packages (-S) or environment (-E), which only add to the start-up.
python=python3
has python3 && python=$(python3 -c 'import sys; print(sys.executable)')
net() { awk -v a="$1" -v b="$2" 'BEGIN { t = a - b; printf "%.4f", t < 0 ? 0 : t }'; }
ratio() { [ "$2" = n/a ] && { echo n/a; return; }; awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "n/a"; else printf "%.2f", a / b }'; }

read -r base_orx base_orx_kb < <(best "$orx" "$here/empty.orx")
base_py=n/a; base_lua=n/a
has python3 && read -r base_py _ < <(best "$python" -S -E "$here/empty.py")
has lua5.4 && read -r base_lua _ < <(best lua5.4 "$here/empty.lua")
echo "start-up (CPU s): orx $base_orx (peak ${base_orx_kb} KB), python $base_py, lua $base_lua"

if [ $# -eq 0 ]; then
  names=()
  for script in "$here"/*.orx; do
    name=$(basename "$script" .orx)
    [ "$name" = empty ] || names+=("$name")
  done
else
  names=("$@")
fi

printf '%-13s %9s %9s %9s %10s %10s %12s\n' script orx python lua orx/python orx/lua "orx peak KB"
for name in "${names[@]}"; do
  read -r t_orx kb < <(best "$orx" "$here/$name.orx")
  t_orx=$(net "$t_orx" "$base_orx")
  t_py=n/a; t_lua=n/a
  if has python3 && [ -f "$here/$name.py" ]; then read -r t_py _ < <(best "$python" -S -E "$here/$name.py"); t_py=$(net "$t_py" "$base_py"); fi
  if has lua5.4 && [ -f "$here/$name.lua" ]; then read -r t_lua _ < <(best lua5.4 "$here/$name.lua"); t_lua=$(net "$t_lua" "$base_lua"); fi
  printf '%-13s %9s %9s %9s %10s %10s %12s\n' "$name" "$t_orx" "$t_py" "$t_lua" \
    "$(ratio "$t_orx" "$t_py")" "$(ratio "$t_orx" "$t_lua")" "$kb"
done
