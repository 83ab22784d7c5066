#!/usr/bin/env bash
# Times orx-run on each benchmark script and the same program in Lua 5.4 and Python 3, in one run,
# and prints the seconds and Orrikan's time relative to each. A measurement, not a test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
orx=${ORX_RUN:-$here/../build/bin/orx-run}
[ -x "$orx" ] || { echo "build orx-run first (make build)"; exit 1; }

seconds() {  # the wall time of a command, best of three
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best=$(echo "$start $end $best" | awk '{t=$2-$1; if ($3=="" || t<$3) print t; else print $3}')
  done
  echo "$best"
}

printf '%-12s %10s %10s %10s %10s %10s\n' script orx lua python orx/lua orx/python
for script in "$here"/*.orx; do
  name=$(basename "$script" .orx)
  t_orx=$(seconds "$orx" "$script")
  t_lua=n/a; t_py=n/a
  command -v lua5.4 >/dev/null && t_lua=$(seconds lua5.4 "$here/$name.lua")
  command -v python3 >/dev/null && t_py=$(seconds python3 "$here/$name.py")
  ratio() { [ "$2" = n/a ] && echo n/a || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
  printf '%-12s %10.3f %10s %10s %10s %10s\n' "$name" "$t_orx" "$t_lua" "$t_py" "$(ratio "$t_orx" "$t_lua")" "$(ratio "$t_orx" "$t_py")"
done
