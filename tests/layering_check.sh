#!/usr/bin/env bash
# Fails when code reaches up a layer: Qt Widgets (or QScintilla) or an app/ header included from
# below app/ (script/, lang/, interp/, scene/, mechanics/, platform/ or plugins/); an interp/
# header included from a library below the interpreter; a mechanics/ header included from scene/.
set -euo pipefail
root=${1:?usage: layering_check.sh ROOT}
cd "$root"
status=0

# Reports the includes matching the pattern in the folders given after it.
check() {
  local what=$1 pattern=$2
  shift 2
  for dir in "$@"; do
    [ -d "$dir" ] || continue
    if hits=$(grep -rnE "#include *[<\"]($pattern)" "$dir" --include='*.h' --include='*.cpp' --include='*.g'); then
      echo "layering violation: $what"
      echo "$hits"
      status=1
    fi
  done
}

check "Qt Widgets or app/ below app/" 'QtWidgets|QWidget|QMainWindow|QDialog|Qsci|app/' \
  platform script lang interp scene mechanics plugins
check "interp/ below the interpreter" 'interp/' platform script lang scene mechanics plugins
check "mechanics/ in scene/" 'mechanics/' scene
exit $status
