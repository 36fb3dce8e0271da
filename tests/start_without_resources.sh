#!/bin/sh
# The program started on a folder without resources: it must say where it looked and exit 1, not
# open a black window that never closes. Usage: start_without_resources.sh PROGRAM
program=$1
empty=$(mktemp -d) || exit 2
out=$(EYECLINIC_RES="$empty" "$program" 2>&1)
status=$?
rmdir "$empty"
printf '%s\n' "$out"
if [ "$status" -ne 1 ]; then
    echo "start_without_resources: exit status $status, not 1"
    exit 1
fi
if ! printf '%s\n' "$out" | grep -q "no resources found.*looked in EYECLINIC_RES=\"$empty\""; then
    echo "start_without_resources: no line saying where it looked"
    exit 1
fi
