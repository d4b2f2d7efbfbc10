# Debian packages the project needs, and a function that installs the missing ones.
# Sourced by scripts/test, scripts/fuzz and scripts/demo.

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libicu-dev
)
TEST_PACKAGES=(
  libgtest-dev libcpp-httplib-dev libssl-dev openssl sqlite3
)
# scripts/package-check: the .deb's dependency list (dpkg-shlibdeps), installing it, and the
# validators of the unit files, the .desktop files and the man page.
PACKAGE_CHECK_PACKAGES=(
  dpkg-dev apt systemd desktop-file-utils groff-base man-db gzip
)
# Building the tray app: Qt 6 Widgets (with its GL headers), xcb for the tray check, and the
# renderer of the icon's PNG sizes.
GUI_PACKAGES=(
  qt6-base-dev libgl-dev libxcb1-dev librsvg2-bin
)
# The helper binary links the tray app, so every build needs them.
BUILD_PACKAGES+=("${GUI_PACKAGES[@]}")
# Testing the tray app: a font, a virtual X display, an XEmbed tray, xdotool, and a private
# session bus for the StatusNotifier tests (their watcher and host are the test's own).
GUI_TEST_PACKAGES=(
  fonts-dejavu-core xvfb trayer xdotool dbus-daemon
)
# clang and its runtime libraries (libFuzzer, ASan, UBSan), for scripts/fuzz.
FUZZ_PACKAGES=(
  clang libclang-rt-14-dev
)
# bench/run: timing with warm-up and medians, and the peak resident memory of a run.
BENCH_PACKAGES=(
  hyperfine time sqlite3
)

# ensure_packages NAME...: installs the packages that are not installed yet.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build_jobs: parallel build jobs for this machine.
build_jobs() { nproc 2>/dev/null || echo 2; }
