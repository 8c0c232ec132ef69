# Sourced by ./run and ./test: installs the Debian packages the build needs
# when any is missing, then configures and builds into build/.
# The caller may add packages to TESSARIN_EXTRA_PACKAGES before sourcing.

TESSARIN_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libicu-dev libpsl-dev libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-translations-l10n fonts-dejavu-core
  # The Debian package (cpack -G DEB) and the tests of the files in it.
  dpkg-dev file desktop-file-utils groff-base
  ${TESSARIN_EXTRA_PACKAGES[@]+"${TESSARIN_EXTRA_PACKAGES[@]}"}
)

# How long to wait for another package operation to let go of the lock.
: "${TESSARIN_APT_LOCK_TIMEOUT:=600}"

# Returns whether some process holds the package manager's lock.
tessarin_package_lock_held() {
  local lock
  for lock in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock; do
    [ -e "$lock" ] || continue
    if command -v fuser >/dev/null 2>&1; then
      tessarin_as_root fuser "$lock" >/dev/null 2>&1 && return 0
    fi
  done
  return 1
}

tessarin_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

tessarin_install_packages() {
  local missing=() pkg
  for pkg in "${TESSARIN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another package operation (a desktop's background updates, say) holds
  # the package manager's lock: wait for it instead of failing at once.
  local wait=(-o "DPkg::Lock::Timeout=$TESSARIN_APT_LOCK_TIMEOUT")
  if tessarin_package_lock_held; then
    echo "Another package operation is running; waiting up to $TESSARIN_APT_LOCK_TIMEOUT s for it to finish..."
  fi
  # A package the index does not know yet needs a fresh index first.
  if ! apt-cache show "${missing[@]}" >/dev/null 2>&1; then
    tessarin_as_root apt-get "${wait[@]}" update
  fi
  tessarin_as_root apt-get "${wait[@]}" install -y --no-install-recommends "${missing[@]}"
}

# tessarin_build DIR [CMAKE OPTIONS...]: configures (once) and builds DIR.
tessarin_build() {
  local dir=$1; shift
  cmake -S "$TESSARIN_ROOT" -B "$TESSARIN_ROOT/$dir" -G Ninja "$@" &&
    cmake --build "$TESSARIN_ROOT/$dir"
}
