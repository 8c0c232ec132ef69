#!/usr/bin/env bash
# Builds Tessarin for Windows (64-bit) with mingw-w64, runs its tests under
# Wine in a virtual X display, and packages it:
#   build-windows/dist/tessarin-VERSION-win64.zip        the programs, README, licences, examples
#   build-windows/dist/tessarin-VERSION-win64-setup.exe  the installer
# The installer is tested too: a silent install into a Wine prefix of its
# own, tessarin-check.exe from the install folder on the example lists, and
# a silent uninstall that must leave nothing behind.
set -euo pipefail
TESSARIN_ROOT=$(cd "$(dirname "$0")/.." && pwd)
TESSARIN_EXTRA_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 nsis xvfb xauth zip unzip locales icoutils)
source "$TESSARIN_ROOT/scripts/setup.sh"
tessarin_install_packages
# Wine takes the ANSI code page from the locale, which must be installed:
# the tests read windows-1251 lists as a Russian desktop does.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  tessarin_as_root localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi

BUILD="$TESSARIN_ROOT/build-windows"
DIST="$BUILD/dist"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64

cmake -S "$TESSARIN_ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$TESSARIN_ROOT/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTESSARIN_BUILD_TESTS=ON -DTESSARIN_BUILD_BENCH=OFF
cmake --build "$BUILD"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
NAME="tessarin-$VERSION-win64"

# One virtual display and one Wine server for everything below: a server
# kept alive saves every test the seconds of starting Wine.
xvfb_pid=
cleanup() {
  WINEPREFIX="$BUILD/wine" wineserver -k 2>/dev/null || true
  WINEPREFIX="$BUILD/wine-install" wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$display_file")"
rm -f "$display_file"

echo "=== Windows tests under Wine"
export WINEPREFIX="$BUILD/wine"
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true  # one left from an earlier run
wineserver -p
wine cmd /c exit  # makes the prefix the first time
# A test that crashes starts Wine's debugger, which may never end: a test
# that hangs fails after --timeout seconds.
ctest --test-dir "$BUILD" --output-on-failure --timeout 600
wineserver -k || true

echo "=== Packages"
rm -rf "$DIST"
mkdir -p "$DIST/$NAME/examples"
cp "$BUILD/bin/tessarin.exe" "$BUILD/bin/tessarin-check.exe" "$BUILD/bin/tessarin-collect.exe" \
  "$DIST/$NAME/"
cp "$TESSARIN_ROOT/README.md" "$DIST/$NAME/README.txt"
cp "$TESSARIN_ROOT/LICENSE" "$DIST/$NAME/LICENSE.txt"
cp "$TESSARIN_ROOT/packaging/windows/THIRD-PARTY.txt" "$DIST/$NAME/"
cp "$TESSARIN_ROOT/examples/site.txt" "$TESSARIN_ROOT/examples/expected.txt" "$DIST/$NAME/examples/"
(cd "$DIST" && rm -f "$NAME.zip" && zip -q -r -X "$NAME.zip" "$NAME")
makensis -V2 -DVERSION="$VERSION" -DBUILD="$BUILD/bin" -DSOURCE="$TESSARIN_ROOT" \
  -DOUTFILE="$DIST/$NAME-setup.exe" "$TESSARIN_ROOT/packaging/windows/tessarin.nsi"
unzip -l "$DIST/$NAME.zip"

echo "=== The installer under Wine"
export WINEPREFIX="$BUILD/wine-install"
rm -rf "$WINEPREFIX"
installed="$WINEPREFIX/drive_c/Program Files/Tessarin"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessarin'
wine "$DIST/$NAME-setup.exe" /S
wineserver -w
for file in tessarin.exe tessarin-check.exe tessarin-collect.exe README.txt LICENSE.txt THIRD-PARTY.txt uninstall.exe \
  examples/site.txt; do
  [ -f "$installed/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
wine reg query "$key" >/dev/null
# The Start menu shortcut starts the program in the user's own folder.
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tessarin.lnk"
tr -d '\0' <"$shortcut" | grep -aqF '%USERPROFILE%' ||
  { echo "the shortcut's working folder is not the user's" >&2; exit 1; }
# The installed batch command gives what the built one gives.
results=$(mktemp -d)
(cd "$TESSARIN_ROOT/examples" &&
  wine "$installed/tessarin-check.exe" -w "Z:$results/white.txt" -b "Z:$results/black.txt" \
    site.txt expected.txt || [ $? -eq 1 ])
(cd "$TESSARIN_ROOT/examples" &&
  wine "$BUILD/bin/tessarin-check.exe" -w "Z:$results/white-built.txt" \
    -b "Z:$results/black-built.txt" site.txt expected.txt || [ $? -eq 1 ])
cmp "$results/white.txt" "$results/white-built.txt"
cmp "$results/black.txt" "$results/black-built.txt"
[ -s "$results/white.txt" ] && [ -s "$results/black.txt" ]
rm -rf "$results"
# The installed collector starts and names its version.
wine "$installed/tessarin-collect.exe" --version | grep -q "$VERSION"
wine "$installed/uninstall.exe" /S
wineserver -w
if [ -e "$installed" ]; then echo "left behind: $installed" >&2; exit 1; fi
if wine reg query "$key" >/dev/null 2>&1; then echo "left behind: $key" >&2; exit 1; fi
if find "$WINEPREFIX/drive_c" -iname 'tessarin*' | grep .; then
  echo "left behind by the uninstaller" >&2
  exit 1
fi
echo "=== Windows build, tests and packages: passed ($DIST)"
