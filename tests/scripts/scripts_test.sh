#!/usr/bin/env bash
# Tests of the set-up scripts: scripts_test.sh BIN_DIR
#   - setup.sh waits for the package manager's lock instead of failing;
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
