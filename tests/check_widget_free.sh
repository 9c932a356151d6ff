#!/bin/sh
# Fails when any of the given programs loads Qt Widgets: they test widget-free code, and what they
# link is what that code needs.
status=0
for program in "$@"; do
    if ! libraries=$(ldd "$program"); then
        echo "cannot read the libraries of $program" >&2
        status=1
    elif printf '%s\n' "$libraries" | grep -q 'libQt6Widgets'; then
        echo "reaches Qt Widgets: $program" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "$# widget-free programs, none loads Qt Widgets"
exit $status
