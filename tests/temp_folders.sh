#!/bin/sh
# Test runs leave nothing in the temporary folder when they pass, and keep, saying where, what a
# failing test wrote. Usage: temp_folders.sh TEST_BINARY
tests=$1
tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT
fail() { echo "temp_folders: $*"; exit 1; }

TMPDIR=$tmp "$tests" --gtest_filter='TestFolders.*' || fail "the passing test failed"
[ -z "$(ls -A "$tmp")" ] || fail "a passing test left $(ls -A "$tmp")"

out=$(TMPDIR=$tmp "$tests" --gtest_also_run_disabled_tests --gtest_filter='TestFolders.DISABLED_*' 2>&1) &&
  fail "the failing test passed"
printf '%s\n' "$out"
kept=$(printf '%s\n' "$out" | sed -n 's/.*what it wrote is in \(.*\)$/\1/p')
[ -n "$kept" ] || fail "no line names the folder kept"
[ -f "$kept/gtest.txt" ] && [ -f "$kept/std.txt" ] || fail "$kept does not hold what the test wrote"
[ "$(ls -A "$tmp")" = "$(basename "$kept")" ] || fail "more than the failing test's folder left: $(ls -A "$tmp")"
