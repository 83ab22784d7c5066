#!/usr/bin/env bash
# Times each benchmark script in orx-run and the same program in Python 3 and Lua 5.4, side by
# side in one run, and prints Orrikan's time relative to each, with the peak memory of each orx
# run. A measurement, not a test.
#
# Times are CPU seconds (user + system) of the whole process, the best of $BENCH_RUNS rounds
# (default 15), net of start-up: the best time of an empty script in the same language, run in the
# same rounds, is subtracted. Each round runs every program and every empty script once, in turn,
# so that a machine whose speed drifts during the run slows them alike. orx-run's wall time would
# include its polling for the end of the run. Start-up (some 10 ms for orx-run, most of it loading
# the Qt core libraries) varies from run to run by more than the shorter scripts' whole work, so a ratio
# of the shorter scripts is only as good as the best rounds. On a virtual machine whose speed
# varies, even 15 rounds may all fall in a slow spell: fib20x20's ratio to the distribution's
# Python has ranged from 0.86 to 1.16 between runs, while its marginal cost (500 against 20
# repetitions, where start-up cancels out) stays at 0.92-0.97 of it. Compare runs, not single
# figures.
#   bench/run.sh [NAME...]       (names of bench/*.orx; all but empty when none given)
# Last, the empty script's whole process (wall and CPU time, peak memory) against Python's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
orx=${ORX_RUN:-$here/../build/bin/orx-run}
runs=${BENCH_RUNS:-15}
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

# Keeps in the variables named $1 (time) and $2 (peak KB) the quicker of what they hold and one
# run of the command that follows.
keep_best() {
  local -n best_t=$1 best_kb=$2
  local t m
  shift 2
  read -r t m < <(measure "$@")
  if [ -z "$best_t" ] || awk -v a="$t" -v b="$best_t" 'BEGIN { exit !(a < b) }'; then best_t=$t; best_kb=$m; fi
}

has() { command -v "$1" >/dev/null; }
# The distribution's Python 3 when there is one: it is built with profile-guided and link-time
# optimisation, as released CPython is, and runs these scripts in 8-25 % less time than a build of
# the same version made without them (as a version manager makes by default). Else the first
# python3 on the path; BENCH_PYTHON names another. The interpreter itself, not a version manager's
# wrapper script, whose start-up would dominate; without site packages (-S) or environment (-E),
# which only add to the start-up.
python=${BENCH_PYTHON:-}
if [ -z "$python" ]; then
  if [ -x /usr/bin/python3 ]; then
    python=/usr/bin/python3
  elif has python3; then
    python=$(python3 -c 'import sys; print(sys.executable)')
  fi
fi
# Python also times every run (measure).
[ -n "$python" ] || { echo "bench/run.sh needs Python 3"; exit 1; }
net() { awk -v a="$1" -v b="$2" 'BEGIN { t = a - b; printf "%.4f", t < 0 ? 0 : t }'; }
ratio() { [ "$2" = n/a ] && { echo n/a; return; }; awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "n/a"; else printf "%.2f", a / b }'; }

if [ $# -eq 0 ]; then
  names=()
  for script in "$here"/*.orx; do
    name=$(basename "$script" .orx)
    [ "$name" = empty ] || names+=("$name")
  done
else
  names=("$@")
fi

# Whether the program's output in orx-run (without its banner, the two lines before, and its last
# line, the end of the run) is byte for byte that of its twin, the command that follows.
same_output() {
  local name=$1
  shift
  cmp -s <("$orx" "$here/$name.orx" 2>/dev/null | sed '1,2d;$d') <("$@" 2>/dev/null)
}

startup=""
printf '%-13s %9s %9s %9s %10s %10s %12s\n' script orx python lua orx/python orx/lua "orx peak KB"
for name in "${names[@]}"; do
  e_orx=""; e_orx_kb=""; t_orx=""; kb=""; e_py=""; t_py=""; e_lua=""; t_lua=""; unused=""
  with_py=false; with_lua=false
  [ -f "$here/$name.py" ] && with_py=true
  has lua5.4 && [ -f "$here/$name.lua" ] && with_lua=true
  if $with_py && ! same_output "$name" "$python" -S -E "$here/$name.py"; then
    echo "$name: the Python twin's output differs"
  fi
  if $with_lua && ! same_output "$name" lua5.4 "$here/$name.lua"; then
    echo "$name: the Lua twin's output differs"
  fi
  for _ in $(seq "$runs"); do
    keep_best e_orx e_orx_kb "$orx" "$here/empty.orx"
    keep_best t_orx kb "$orx" "$here/$name.orx"
    if $with_py; then
      keep_best e_py unused "$python" -S -E "$here/empty.py"
      keep_best t_py unused "$python" -S -E "$here/$name.py"
    fi
    if $with_lua; then
      keep_best e_lua unused lua5.4 "$here/empty.lua"
      keep_best t_lua unused lua5.4 "$here/$name.lua"
    fi
  done
  t_orx=$(net "$t_orx" "$e_orx")
  if $with_py; then t_py=$(net "$t_py" "$e_py"); else t_py=n/a; fi
  if $with_lua; then t_lua=$(net "$t_lua" "$e_lua"); else t_lua=n/a; fi
  printf '%-13s %9s %9s %9s %10s %10s %12s\n' "$name" "$t_orx" "$t_py" "$t_lua" \
    "$(ratio "$t_orx" "$t_py")" "$(ratio "$t_orx" "$t_lua")" "$kb"
  startup="orx $e_orx (peak $e_orx_kb KB), python ${e_py:-n/a}, lua ${e_lua:-n/a}"
done
echo "start-up (CPU s, the last script's rounds): $startup"

# The empty script's whole process against Python's: wall and CPU seconds, best of $BENCH_RUNS
# rounds each, and the peak memory. Python as a user starts it (site packages included, as
# `python3 -c pass`) and as the rounds above start it (-S -E).
whole() {
  "$python" -S -E -c '
import resource, subprocess, sys, time
start = time.perf_counter()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.perf_counter() - start
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.4f %.4f %d" % (wall, r.ru_utime + r.ru_stime, r.ru_maxrss))' "$@"
}
# Prints "NAME wall cpu KB", each the best of the rounds.
best_whole() {
  local name=$1 w c kb bw="" bc="" bkb=""
  shift
  for _ in $(seq "$runs"); do
    read -r w c kb < <(whole "$@")
    if [ -z "$bw" ] || awk -v a="$w" -v b="$bw" 'BEGIN { exit !(a < b) }'; then bw=$w; fi
    if [ -z "$bc" ] || awk -v a="$c" -v b="$bc" 'BEGIN { exit !(a < b) }'; then bc=$c; fi
    if [ -z "$bkb" ] || [ "$kb" -lt "$bkb" ]; then bkb=$kb; fi
  done
  printf '%-20s %9s %9s %10s\n' "$name" "$bw" "$bc" "$bkb"
  whole_wall=$bw
}
printf '\n%-20s %9s %9s %10s\n' "empty, whole process" wall CPU "peak KB"
best_whole orx-run "$orx" "$here/empty.orx"
orx_wall=$whole_wall
best_whole python "$python" "$here/empty.py"
py_wall=$whole_wall
best_whole "python -S -E" "$python" -S -E "$here/empty.py"
echo "orx-run/python, wall: $(ratio "$orx_wall" "$py_wall")"
echo "python: $python, $("$python" -S -E -c 'import platform; print(platform.python_version())')"
