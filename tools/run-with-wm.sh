#!/bin/sh
# Runs a command inside a fresh X server with the openbox window manager, on Qt's xcb platform:
# focus faults (a dialog getting the focus back after a box closes) show only with a window
# manager. Exits 77 (skipped) when Xvfb, xvfb-run or openbox is not installed.
for tool in xvfb-run Xvfb openbox; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # Wait until the window manager has taken the screen (up to 30 s on a loaded machine).
  i=0
  while [ $i -lt 300 ]; do
    if command -v xprop >/dev/null 2>&1; then
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    elif [ $i -ge 20 ]; then
      break
    fi
    sleep 0.1; i=$((i + 1))
  done
  "$@"; rc=$?
  kill $wm 2>/dev/null
  exit $rc
' sh "$@"
