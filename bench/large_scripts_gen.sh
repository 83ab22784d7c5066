#!/usr/bin/env bash
# Writes the four large scripts that bench/large_scripts.sh times, into the folder given (made
# when missing). They are generated, not kept, since together they take some 40 MB:
#   straight.orx   1,000,000 statements x = x + 1;
#   unrun.orx      the same inside if (0) { }, so that they are read and never run
#   mixed.orx      1,000,000 statements in turn a declaration, a call of a small function, a sum
#                  and an if
#   long_sum.orx   one declaration whose value is a flat sum of 100,000 terms
# Each prints one line at its end, so that a run that stops early is seen.
#   bench/large_scripts_gen.sh FOLDER [STATEMENTS]   (STATEMENTS: 1000000 when not given)
set -euo pipefail
out=${1:?usage: large_scripts_gen.sh FOLDER [STATEMENTS]}
n=${2:-1000000}
mkdir -p "$out"

awk -v n="$n" 'BEGIN {
  print "var x = 0;"
  for (i = 0; i < n; i++) print "x = x + 1;"
  print "print(x, newline);"
}' > "$out/straight.orx"

awk -v n="$n" 'BEGIN {
  print "var x = 0;"
  print "if (0) {"
  for (i = 0; i < n; i++) print "x = x + 1;"
  print "}"
  print "print(x, newline);"
}' > "$out/unrun.orx"

# Four kinds of statement in turn; each declaration names a variable of its own.
awk -v n="$n" 'BEGIN {
  print "function f(a, b) { return a * b + 1; };"
  print "var s = 0;"
  print "var t = 0;"
  for (i = 0; i < n; i += 4) {
    print "var a" i " = 4;"
    print "f(1, 2);"
    print "s = s + a" i " * 2 - 3;"
    print "if (s > 0) { t = t + 1; }"
  }
  print "print(s, \" \", t, newline);"
}' > "$out/mixed.orx"

awk -v n="$n" 'BEGIN {
  m = n / 10
  printf "var s = 1"
  for (i = 2; i <= m; i++) printf " + %d", i
  print ";"
  print "print(s, newline);"
}' > "$out/long_sum.orx"
