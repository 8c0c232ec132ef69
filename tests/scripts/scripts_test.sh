#!/usr/bin/env bash
# Tests of the set-up scripts: scripts_test.sh BIN_DIR
#   - setup.sh waits for the package manager's lock instead of failing;
#   - ./run installs and builds only what the two programs need, ./test
#     everything, each with its build options spelt out;
#   - show-examples.sh shows both lists and exits 0 once the check ran.
# Prints "N passed, N failed" and exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$1
passed=0 failed=0
check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}

absent() {  # absent LINE TEXT: whether no line of TEXT is LINE
  ! grep -qx -- "$1" <<<"$2"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Stand-ins for the package tools, which record how they were called.
mkdir "$work/stubs"
for tool in apt-get apt-cache sudo fuser; do
  cat > "$work/stubs/$tool" <<STUB
#!/usr/bin/env bash
echo "$tool \$*" >> "$work/calls"
[ "$tool" = sudo ] && exec "\$@"
[ "$tool" = fuser ] && exit 0   # someone holds the lock
exit 0
STUB
  chmod +x "$work/stubs/$tool"
done
cat > "$work/stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
exit 1   # nothing is installed
STUB
chmod +x "$work/stubs/dpkg-query"

out=$(PATH="$work/stubs:$PATH" TESSARIN_APT_LOCK_TIMEOUT=42 bash -c "
  source '$root/scripts/setup.sh'
  TESSARIN_PACKAGES=(no-such-package)
  tessarin_install_packages" 2>&1)
check "install waits for the lock" grep -q -- "apt-get -o DPkg::Lock::Timeout=42 install" "$work/calls"
check "the wait is announced" grep -q "waiting up to 42 s" <<<"$out"

# ./run and ./test in a copy of the scripts, with stand-ins for the package
# tools, for cmake, ctest and npm, and for the window; `install` fails when
# TESSARIN_TEST_INSTALL_FAILS is set, which stops ./test before its stages.
copy="$work/copy"
mkdir -p "$copy/scripts" "$copy/build/bin"
cp "$root/run" "$root/test" "$copy/"
cp "$root/scripts/setup.sh" "$root/scripts/show-examples.sh" "$copy/scripts/"
cat > "$work/stubs/apt-get" <<STUB
#!/usr/bin/env bash
echo "apt-get \$*" >> "$work/calls"
[[ " \$* " == *" install "* && -n "\${TESSARIN_TEST_INSTALL_FAILS:-}" ]] && exit 1
exit 0
STUB
for tool in cmake ctest npm "$copy/build/bin/tessarin"; do
  cat > "$work/stubs/${tool##*/}.stub" <<STUB
#!/usr/bin/env bash
echo "${tool##*/} \$*" >> "$work/calls"
STUB
  chmod +x "$work/stubs/${tool##*/}.stub"
done
mv "$work/stubs/cmake.stub" "$work/stubs/cmake"
mv "$work/stubs/ctest.stub" "$work/stubs/ctest"
mv "$work/stubs/npm.stub" "$work/stubs/npm"
mv "$work/stubs/tessarin.stub" "$copy/build/bin/tessarin"

# The package names asked for in the recorded `apt-get install` call.
installed_packages() {
  sed -n 's/^apt-get .* install -y --no-install-recommends //p' "$work/calls" | tr ' ' '\n' | sort
}
run_packages=$(bash -c "source '$root/scripts/setup.sh'; printf '%s\n' \"\${TESSARIN_RUN_PACKAGES[@]}\"" | sort)

: > "$work/calls"
PATH="$work/stubs:$PATH" DISPLAY=:99 "$copy/run" one.txt two.txt >/dev/null 2>&1
check "./run asks for the run's packages only" [ "$(installed_packages)" = "$run_packages" ]
check "./run's packages build the window" grep -qx qt6-base-dev <<<"$(installed_packages)"
for package in libgtest-dev libgmock-dev libbenchmark-dev libgumbo-dev dpkg-dev file desktop-file-utils groff-base; do
  check "./run does without $package" absent "$package" "$(installed_packages)"
done
check "./run builds without the tests and benchmarks" grep -qx \
  "cmake -S $copy -B $copy/build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARIN_BUILD_GUI=ON -DTESSARIN_BUILD_TESTS=OFF -DTESSARIN_BUILD_BENCH=OFF" \
  "$work/calls"
check "./run builds build/" grep -qx "cmake --build $copy/build" "$work/calls"
check "./run opens the window" grep -qx "tessarin one.txt two.txt" "$work/calls"

: > "$work/calls"
PATH="$work/stubs:$PATH" TESSARIN_TEST_INSTALL_FAILS=1 "$copy/test" >/dev/null 2>&1
for package in $run_packages libgtest-dev libbenchmark-dev libgumbo-dev dpkg-dev groff-base clang; do
  check "./test asks for $package" grep -qx "$package" <<<"$(installed_packages)"
done

: > "$work/calls"
PATH="$work/stubs:$PATH" TESSARIN_FUZZ_SECONDS=0 "$copy/test" >/dev/null 2>&1
check "./test builds build/ with the tests and benchmarks" grep -qx \
  "cmake -S $copy -B $copy/build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARIN_BUILD_GUI=ON -DTESSARIN_BUILD_TESTS=ON -DTESSARIN_BUILD_BENCH=ON" \
  "$work/calls"
check "./test builds the tests of threads only, through tessarin_build" grep -qx \
  "cmake --build $copy/build-tsan --target tessarin_core_tests" "$work/calls"
check "./test installs the URL tests' reference, pinned, where the build looks" grep -qx \
  "npm install --prefix $copy/build/url-oracle --no-audit --no-fund --no-save whatwg-url@14.2.0" \
  "$work/calls"

out=$("$root/scripts/show-examples.sh" "$bin" 2>/dev/null)
status=$?
check "examples exit 0" [ "$status" -eq 0 ]
expected="White List (expected links found on the site):
http://a.example
http://b.example
Black List (expected links missing):
http://c.test
tessarin-check exited with 1: 0 when every expected link is found, 1 when some are missing (as here, on purpose), 2 on an error."
check "examples show both lists" [ "$out" = "$expected" ]

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
