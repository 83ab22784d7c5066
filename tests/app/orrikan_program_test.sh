#!/bin/bash
# The orrikan program from outside: registration writes both activation files and ends with 0,
# unregistration removes them; a start by the bus without a bus ends at once with 0; on a bus of
# its own the program answers an evaluation under the versioned name.
set -u
program="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
services="$XDG_DATA_HOME/dbus-1/services"

"$program" -Regserver || fail "-Regserver exit code $?"
for name in Orrikan.Parser Orrikan.Parser._1; do
  grep -qx "Name=$name" "$services/$name.service" || fail "$name.service has no Name=$name"
  grep -q "^Exec=.* -Embedding$" "$services/$name.service" || fail "$name.service does not start -Embedding"
done
"$program" /UNREGSERVER || fail "/UNREGSERVER exit code $?"
[ -z "$(ls -A "$services")" ] || fail "unregistration left $(ls "$services")"

DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" timeout 20 "$program" -Embedding
code=$?
[ "$code" -eq 0 ] || fail "-Embedding without a bus exit code $code"

evaluate() {
  "$program" -Embedding &
  pid=$!
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:Orrikan.Parser._1 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  dbus-send --session --print-reply --dest=Orrikan.Parser._1 /Orrikan/Parser/1 Orrikan.IParser.eval \
    string:"1+1;" uint32:0
  kill "$pid"
  wait "$pid"
}
answer=$(export -f evaluate; export program; timeout 60 dbus-run-session -- bash -c evaluate 2>/dev/null)
echo "$answer" | grep -q "int32 2" || fail "eval answered: $answer"
echo "ok"
