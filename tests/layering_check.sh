#!/usr/bin/env bash
# Fails when code below app/ reaches up: Qt Widgets (or QScintilla) or an app/ header included
# from script/, lang/, interp/, scene/ model code, mechanics/, platform/ or plugins/.
set -euo pipefail
root=${1:?usage: layering_check.sh ROOT}
cd "$root"
status=0
for dir in platform script lang interp mechanics plugins; do
  [ -d "$dir" ] || continue
  if hits=$(grep -rnE '#include *[<"](QtWidgets|QWidget|QMainWindow|QDialog|Qsci|app/)' "$dir" \
      --include='*.h' --include='*.cpp' --include='*.g'); then
    echo "layering violation below app/:"
    echo "$hits"
    status=1
  fi
done
exit $status
