# Sourced by ./run and ./test: installs the Debian packages the build needs
# when any is missing, then configures and builds into build/.
# The caller may add packages to TESSARIN_EXTRA_PACKAGES before sourcing.

# What building and showing the two programs needs, and nothing more.
TESSARIN_RUN_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libicu-dev libpsl-dev libcurl4-openssl-dev zlib1g-dev
  qt6-base-dev qt6-translations-l10n fonts-dejavu-core
)

# The CMake options of ./run's build: the two programs, without the tests
# and benchmarks, whose libraries it does not install. Spelt out, as ./test
# spells out its own, because both share build/ and its cache.
TESSARIN_RUN_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Release
  -DTESSARIN_BUILD_GUI=ON -DTESSARIN_BUILD_TESTS=OFF -DTESSARIN_BUILD_BENCH=OFF
)

# Everything: the programs, the tests and benchmarks, the Debian package.
TESSARIN_PACKAGES=(
  "${TESSARIN_RUN_PACKAGES[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  # The HTML parser the link extraction's tests compare with.
  libgumbo-dev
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

# tessarin_install_packages [PACKAGE...]: installs those of the packages
# (by default TESSARIN_PACKAGES) that are missing.
tessarin_install_packages() {
  local missing=() pkg wanted=("$@")
  [ $# -gt 0 ] || wanted=("${TESSARIN_PACKAGES[@]}")
  for pkg in "${wanted[@]}"; do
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

# tessarin_build DIR [CMAKE OPTIONS...] [--target TARGET...]: configures and
# builds DIR: all of it, or only the targets named after --target.
tessarin_build() {
  local dir=$1 options=() targets=()
  shift
  while [ $# -gt 0 ] && [ "$1" != --target ]; do
    options+=("$1")
    shift
  done
  targets=("$@")
  cmake -S "$TESSARIN_ROOT" -B "$TESSARIN_ROOT/$dir" -G Ninja ${options[@]+"${options[@]}"} &&
    cmake --build "$TESSARIN_ROOT/$dir" ${targets[@]+"${targets[@]}"}
}
