#!/usr/bin/env bash
# scripts/screenshot.sh [BUILD_DIR]: makes docs/screenshot.png again, the
# README's picture of the window after a run on the example lists.
#
# Installs what is missing (every package of scripts/setup.sh, with Xvfb,
# xauth, xdotool and ImageMagick besides) and builds build/ in Release, with the
# other options it was configured with (a new build/ builds everything), unless
# BUILD_DIR, a build folder with bin/tessarin, is given. Then starts the
# window in a virtual X display on the example lists as a user keeps them, in
# ~/lists, runs the check with the keyboard, as a user would, and takes the
# window's picture.
set -euo pipefail
TESSARIN_ROOT=$(cd "$(dirname "$0")/.." && pwd)
TESSARIN_EXTRA_PACKAGES=(xvfb xauth xdotool imagemagick)
source "$TESSARIN_ROOT/scripts/setup.sh"
tessarin_install_packages

if [ $# -ge 1 ]; then
  bin="$(cd "$1" && pwd)/bin"
else
  tessarin_build build -DCMAKE_BUILD_TYPE=Release
  bin="$TESSARIN_ROOT/build/bin"
fi
[ -x "$bin/tessarin" ] || { echo "no window program: $bin/tessarin" >&2; exit 1; }
output="$TESSARIN_ROOT/docs/screenshot.png"

work=$(mktemp -d)
xvfb_pid=
window_pid=
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The user's home with the two lists in ~/lists. The window shows the paths
# it is given as they are, and a shell would have expanded "~" into this
# machine's path: so the window starts in a folder whose "~" is that home and
# is given "~/lists/site.txt", which shows as a user reads it and opens just
# that file.
home="$work/~"
mkdir -p "$home/lists"
cp "$TESSARIN_ROOT/examples/site.txt" "$TESSARIN_ROOT/examples/expected.txt" "$home/lists/"

display_file="$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$display_file")"

# A plain desktop: no window manager, no scaling, Qt's own style and fonts.
(cd "$work" && exec env -u WAYLAND_DISPLAY -u QT_STYLE_OVERRIDE -u QT_SCALE_FACTOR \
  HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
  "$bin/tessarin" "~/lists/site.txt" "~/lists/expected.txt") &
window_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tessarin$' | head -n 1)
[ -n "$window" ] || { echo "the window did not show" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 1
# windows_shown COUNT: waits up to 30 s until COUNT windows named Tessarin
# show (the main window, and its message box when 2), and prints the newest.
windows_shown() {
  local windows
  for _ in $(seq 300); do
    windows=$(xdotool search --onlyvisible --name '^Tessarin$' 2>/dev/null || true)
    if [ "$(grep -c . <<<"$windows")" -eq "$1" ]; then
      tail -n 1 <<<"$windows"
      return 0
    fi
    sleep 0.1
  done
  echo "waited in vain for $1 window(s); there are: ${windows:-none}" >&2
  return 1
}
# The focus starts in the first path field; the run button is the fifth in
# the tab order (after the second field and the two browse buttons). The run
# ends with a message box, which Enter closes.
xdotool key --delay 100 Tab Tab Tab Tab space
message=$(windows_shown 2)
xdotool windowfocus --sync "$message"
sleep 0.5
xdotool key Return
windows_shown 1 >/dev/null
sleep 1
kill -0 "$window_pid" || { echo "the window ended" >&2; exit 1; }
# Without a time stamp or other text that changes from one run to the next.
import -window "$window" -strip "$output"
echo "wrote $output ($(identify -format '%wx%h' "$output"))"
