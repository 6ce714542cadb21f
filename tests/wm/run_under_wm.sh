#!/usr/bin/env bash
# Runs a command on a private virtual X display whose windows openbox
# manages, the way a user's desktop places, stacks and moves them.
# The display is the first free one of TESS_WM_DISPLAYS (default 50-59).
set -uo pipefail
range=${TESS_WM_DISPLAYS:-50-59}
first=${range%-*}
last=${range#*-}
xvfb= wm= display=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

for ((n = first; n <= last; n++)); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 200); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  # Another run may have taken the number between the test and the start.
  if kill -0 "$xvfb" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
    display=":$n"
    break
  fi
  xvfb=
done
if [ -z "$display" ]; then
  echo "run_under_wm: no free X display in $range" >&2
  exit 1
fi

export DISPLAY=$display
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "run_under_wm: openbox did not start on $display" >&2
  exit 1
fi

QT_QPA_PLATFORM=xcb "$@"
