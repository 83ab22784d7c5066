#!/usr/bin/env bash
# Fails unless the plug-in exports exactly the eleven functions of the mesh import contract.
set -euo pipefail
plugin=${1:?usage: exported_symbols_check.sh PLUGIN.so}
expected="GetMaterial
GetMeshIDs
GetObjChildren
GetObjFacets
GetObjInfo
GetObjMatUse
GetObjMatUseFacets
GetObjMeshIDByName
GetObjName
GetTextureName
LoadImportFile"
actual=$(nm -D --defined-only "$plugin" | awk '{print $3}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ from the contract:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports: 11 functions of the contract"
