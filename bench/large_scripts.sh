#!/usr/bin/env bash
# Loads and runs the four large scripts of large_scripts_gen.sh in orx-run: a million statements
# x = x + 1, the same inside if (0) { }, a million mixed statements, and a sum of 100,000 terms.
# Prints for each the whole process's wall and CPU seconds (user + system) and its peak memory,
# each the best of $BENCH_RUNS runs (default 3), and the line the script printed. A measurement,
# not a test: the wall time includes start-up (some 35 ms) and the release of the tree at the end.
#   bench/large_scripts.sh [STATEMENTS]   (STATEMENTS: 1000000 when not given)
# ORX_RUN names another orx-run (such as an earlier build's, to compare).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
orx=${ORX_RUN:-$here/../build/bin/orx-run}
runs=${BENCH_RUNS:-3}
[ -x "$orx" ] || { echo "build orx-run first (make build)"; exit 1; }
python=${BENCH_PYTHON:-python3}

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$here/large_scripts_gen.sh" "$folder" "${1:-1000000}"

# "wall cpu KB" of one run, and the line the script printed (the third of orx-run's output).
whole() {
  "$python" -S -E -c '
import resource, subprocess, sys, time
start = time.perf_counter()
out = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
wall = time.perf_counter() - start
r = resource.getrusage(resource.RUSAGE_CHILDREN)
lines = out.decode("utf-8", "replace").splitlines()
print("%.3f %.3f %d %s" % (wall, r.ru_utime + r.ru_stime, r.ru_maxrss, lines[2] if len(lines) > 2 else "-"))' "$@"
}

printf '%-10s %8s %8s %10s  %s\n' script wall CPU "peak KB" printed
for name in straight unrun mixed long_sum; do
  bw="" bc="" bkb="" printed=""
  for _ in $(seq "$runs"); do
    read -r w c kb printed < <(whole "$orx" "$folder/$name.orx")
    if [ -z "$bw" ] || awk -v a="$w" -v b="$bw" 'BEGIN { exit !(a < b) }'; then bw=$w; fi
    if [ -z "$bc" ] || awk -v a="$c" -v b="$bc" 'BEGIN { exit !(a < b) }'; then bc=$c; fi
    if [ -z "$bkb" ] || [ "$kb" -lt "$bkb" ]; then bkb=$kb; fi
  done
  printf '%-10s %8s %8s %10s  %s\n' "$name" "$bw" "$bc" "$bkb" "$printed"
done
