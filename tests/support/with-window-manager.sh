#!/bin/sh
# Runs a command on an X server of its own under a window manager, as a
# user's desktop has one: which window stands in front, and which has the
# keyboard, is then the manager's decision, not the test platform's.
# Usage: with-window-manager.sh command [arguments...]
set -u
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$tmp/display" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if [ ! -s "$tmp/display" ]; then
    echo "with-window-manager: Xvfb did not start" >&2
    cat "$tmp/xvfb.log" >&2
    kill "$xvfb" 2>/dev/null
    rm -rf "$tmp"
    exit 1
fi
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY
openbox --sm-disable >"$tmp/wm.log" 2>&1 &
wm=$!
# The manager is up once it has named itself on the root window.
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    sleep 0.1
    i=$((i + 1))
    if [ "$i" -ge 100 ]; then
        echo "with-window-manager: openbox did not start" >&2
        cat "$tmp/wm.log" >&2
        kill "$wm" "$xvfb" 2>/dev/null
        rm -rf "$tmp"
        exit 1
    fi
done
QT_QPA_PLATFORM=xcb "$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$tmp"
exit "$status"
