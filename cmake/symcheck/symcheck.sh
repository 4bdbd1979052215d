#!/bin/sh
# Fails when two of the given static libraries define the same global symbol:
# linked into one program, one library would silently take the other's
# definition. Weak definitions (inline functions, templates) may repeat.
# Usage: symcheck.sh NM LIBRARY...
nm="$1"
shift
for lib in "$@"; do
    "$nm" -g -P --defined-only "$lib" 2>/dev/null |
        awk -v lib="$(basename "$lib")" '
            $1 ~ /:$/ { next }                  # archive member header
            $2 ~ /^[A-Z]$/ && $2 !~ /^[WVUu]$/ { print $1 " " lib }'
done | sort -u | awk '
    { if ($1 == last && $2 != lastlib) { print "defined in " lastlib " and " $2 ": " $1; bad = 1 }
      last = $1; lastlib = $2 }
    END { exit bad }'
