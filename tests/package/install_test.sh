#!/usr/bin/env bash
# install_test.sh [BUILD_DIR]: builds the Debian package in BUILD_DIR
# (default build-package/), installs it on a bare Debian 12 made with
# debootstrap, and checks that the programs run there, that their files are
# in place, and that removing and purging the package leaves none behind.
#
# Needs root, debootstrap and the Debian archive (TESSARIN_DEBIAN_MIRROR,
# http://deb.debian.org/debian by default); takes some minutes. Installs what
# it needs like ./test does; runs lintian on the package too. Without root,
# or where debootstrap or chroot cannot work, it says why and exits 0 with
# "skipped". The last line says "passed", "skipped" or "FAILED".
set -uo pipefail
TESSARIN_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$TESSARIN_ROOT/build-package}
mirror=${TESSARIN_DEBIAN_MIRROR:-http://deb.debian.org/debian}

skip() {
  echo "install test: skipped: $*"
  exit 0
}
fail() {
  printf '%s\n' "$@" >&2
  echo "install test: FAILED"
  exit 1
}
step() { echo "=== $*"; }

[ "$(id -u)" -eq 0 ] || skip "it must run as root (debootstrap and chroot need it)"

TESSARIN_EXTRA_PACKAGES=(debootstrap lintian)
source "$TESSARIN_ROOT/scripts/setup.sh"
tessarin_install_packages || fail "cannot install the packages it needs"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"

step "building the package in $build"
cmake -S "$TESSARIN_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTESSARIN_BUILD_TESTS=OFF -DTESSARIN_BUILD_BENCH=OFF && cmake --build "$build" ||
  fail "the build failed"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/tessarin_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB) || fail "cpack failed"
[ -f "$deb" ] || fail "cpack made no $deb"
bash "$TESSARIN_ROOT/tests/package/package_files_test.sh" contents "$deb" || fail "wrong contents"
dpkg-deb --info "$deb"

step "lintian"
lintian --fail-on error "$deb" || fail "lintian finds errors"

# The bare system, in a folder of its own; whatever happens, anything
# mounted in it is unmounted and a window left running ended before the
# folder goes.
work=$(mktemp -d "${TMPDIR:-/var/tmp}/tessarin-install.XXXXXX")
root="$work/root"
window_pid=
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  mountpoint -q "$root/proc" && umount "$root/proc"
  if grep -qF " $root/" /proc/mounts; then
    echo "install test: left $work, as something is still mounted in it" >&2
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT

step "debootstrap --variant=minbase bookworm ($mirror)"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  skip "debootstrap cannot make a Debian 12 system here: $(tail -n 3 "$work/debootstrap.log")"
chroot "$root" /bin/true 2>/dev/null || skip "chroot cannot run programs in the new system"
mount -t proc proc "$root/proc" || echo "(no /proc in the new system: mounting it failed)"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
cp "$deb" "$root/tmp/"

# in_root COMMAND...: runs COMMAND in the new system, with a plain
# environment, as a user's shell there would have it (and this one's proxy).
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    ${http_proxy:+http_proxy=$http_proxy} ${https_proxy:+https_proxy=$https_proxy} "$@"
}

step "apt-get install ./$(basename "$deb")"
in_root apt-get update -q || fail "apt-get update failed in the new system"
in_root apt-get install -y -q "/tmp/$(basename "$deb")" || fail "apt-get install failed"
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' tessarin qt6-translations-l10n

step "the programs"
output=$(in_root tessarin-check --version) || fail "tessarin-check --version failed"
[ "$output" = "tessarin-check (Tessarin) $version" ] || fail "tessarin-check --version says '$output'"
echo "$output"
examples=/usr/share/doc/tessarin/examples
output=$(in_root tessarin-check "$examples/site.txt" "$examples/expected.txt" -w - 2>"$work/err")
status=$?
echo "$output"
cat "$work/err"
[ "$status" -eq 1 ] || fail "the example check exited with $status, not 1 (some links missing)"
[ "$(tr -d '\r' <<<"$output")" = $'http://a.example\nhttp://b.example' ] ||
  fail "the example check printed another White List"
grep -qx 'White List: 2' "$work/err" && grep -qx 'Black List: 1' "$work/err" ||
  fail "the example check printed other counts"

output=$(in_root tessarin-collect --version) || fail "tessarin-collect --version failed"
[ "$output" = "tessarin-collect (Tessarin) $version" ] || fail "tessarin-collect --version says '$output'"
echo "$output"

output=$(in_root tessarin --version) || fail "tessarin --version failed without a display"
[ "$output" = "tessarin (Tessarin) $version" ] || fail "tessarin --version says '$output'"
echo "$output"

# The window, with no display: it must still be running after 2 s.
in_root QT_QPA_PLATFORM=offscreen tessarin \
  "$examples/site.txt" "$examples/expected.txt" >"$work/window.log" 2>&1 &
window_pid=$!
sleep 2
if ! kill -0 "$window_pid" 2>/dev/null; then
  wait "$window_pid"
  fail "the window ended within 2 s (exit status $?):" "$(cat "$work/window.log")"
fi
kill "$window_pid"
wait "$window_pid" 2>/dev/null
window_pid=
echo "the window ran for 2 s under QT_QPA_PLATFORM=offscreen; its messages:"
sed 's/^/  /' "$work/window.log"

step "the files"
installed=(
  /usr/bin/tessarin /usr/bin/tessarin-check /usr/bin/tessarin-collect
  /usr/share/applications/org.example.tessarin.desktop
  /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,256x256}/apps/tessarin.png
  /usr/share/icons/hicolor/scalable/apps/tessarin.svg
  /usr/share/man/man1/tessarin.1.gz /usr/share/man/man1/tessarin-check.1.gz
  /usr/share/man/man1/tessarin-collect.1.gz
  /usr/share/doc/tessarin/{README.md,copyright,changelog.gz}
  "$examples/site.txt" "$examples/expected.txt"
)
for file in "${installed[@]}"; do
  [ -f "$root$file" ] || fail "$file is not installed"
done
in_root gzip -t /usr/share/man/man1/tessarin.1.gz /usr/share/man/man1/tessarin-check.1.gz \
  /usr/share/man/man1/tessarin-collect.1.gz ||
  fail "a manual page is not a sound gzip file"
grep -qx 'Exec=tessarin %F' "$root/usr/share/applications/org.example.tessarin.desktop" ||
  fail "the desktop entry does not start tessarin"
echo "the programs, the desktop entry, ${#installed[@]} files in all, are in place"

step "apt-get remove, then purge"
mapfile -t owned < <(in_root dpkg-query -L tessarin)
in_root apt-get remove -y -q tessarin || fail "apt-get remove failed"
# state: dpkg's two letters for the package, empty once it is forgotten.
state=$(in_root dpkg-query -W -f='${db:Status-Abbrev}' tessarin 2>/dev/null)
if [ "${state:0:2}" = "rc" ]; then
  in_root apt-get purge -y -q tessarin || fail "apt-get purge failed"
else
  # With no configuration files, removing forgets the package, and apt-get
  # no longer knows a package of that name to purge.
  echo "removing left no configuration to purge (dpkg state '${state:-none}')"
fi
state=$(in_root dpkg-query -W -f='${db:Status-Abbrev}' tessarin 2>/dev/null)
[ -z "$state" ] || [ "${state:0:2}" = "un" ] || fail "after the purge, dpkg still knows tessarin: '$state'"
left=()
for path in "${owned[@]}"; do
  [ "$path" = "/." ] && continue
  [ -e "$root$path" ] || [ -L "$root$path" ] || continue
  # A folder that other packages share stays.
  [ -d "$root$path" ] && in_root dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done
[ ${#left[@]} -eq 0 ] || fail "removing tessarin left behind:" "${left[@]}"
echo "none of the ${#owned[@]} paths of the package is left"

echo "install test: passed"
