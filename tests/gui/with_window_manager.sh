#!/bin/sh
# Runs COMMAND [ARGUMENT...] in the X display that DISPLAY names, under a
# window manager (openbox, with its default theme) started for it and
# stopped after it: the windows then get frames with title bars, as on a
# user's desktop. Exits with the command's status.
set -u
home=$(mktemp -d)
# A home of its own: nothing of the user's configuration applies.
HOME="$home" openbox --sm-disable >/dev/null 2>&1 &
manager=$!
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
rm -rf "$home"
exit "$status"
