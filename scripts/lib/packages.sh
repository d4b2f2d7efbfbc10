# Debian packages the project needs, by use, and a function that installs the missing ones.
# Sourced by scripts/test, scripts/fuzz, scripts/demo and scripts/package-check.
# packaging/debian/control's Build-Depends is BUILD_PACKAGES (with GUI_PACKAGES) and
# debhelper.

# Building the helper: the build-only set. Nothing else is needed to build the program or
# its Debian package (-DVANTOREL_BUILD_TESTS=OFF; the dev server is then skipped when
# cpp-httplib is missing).
BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libicu-dev libabsl-dev
)
# Building the tray app: Qt 6 Widgets (with its GL headers), xcb for the tray check, and the
# renderer of the icon's PNG sizes.
GUI_PACKAGES=(
  qt6-base-dev libgl-dev libxcb1-dev librsvg2-bin
)
# The helper binary links the tray app, so every build needs them.
BUILD_PACKAGES+=("${GUI_PACKAGES[@]}")
# The developer tools: ingest-dev-server needs cpp-httplib (with OpenSSL's headers, which its
# pkg-config file asks for); make-sample-db needs nothing beyond the build.
TOOLS_PACKAGES=(
  libcpp-httplib-dev libssl-dev
)
# The test suite: GoogleTest, cpp-httplib for the loopback servers, openssl for their
# certificates, the sqlite3 shell for fixtures, faketime for runs at a chosen local time, and
# real servers on loopback: nginx (a TLS reverse proxy with HTTP/2) and tinyproxy; the shells
# that load the completions.
TEST_PACKAGES=(
  libgtest-dev libcpp-httplib-dev libssl-dev openssl sqlite3 faketime nginx-light tinyproxy
  bash zsh fish
)
# Building the Debian package: dh with its CMake build system and dh_installsystemduser, and
# dpkg-buildpackage; the source package's tarball from git (scripts/source-package).
PACKAGE_PACKAGES=(
  debhelper dpkg-dev git xz-utils
)
# scripts/package-check: lintian, hardening-check (devscripts) with readelf (binutils),
# installing the package, and the validators of the unit files, the .desktop files, the
# AppStream metadata and the man page.
PACKAGE_CHECK_PACKAGES=(
  lintian devscripts binutils apt systemd desktop-file-utils appstream groff-base man-db gzip
)
# Testing the tray app: a font, a virtual X display, a window manager, an XEmbed tray,
# xdotool, and a private session bus for the StatusNotifier tests (their watcher and host
# are the test's own); the AT-SPI bus and pyatspi for reading the app as a screen reader
# does, with dbus-send to see that bus come up; for the Wayland test, a headless compositor
# with a panel that has a tray (sway, waybar) and Qt's Wayland platform.
GUI_TEST_PACKAGES=(
  fonts-dejavu-core xvfb openbox trayer xdotool dbus-daemon
  at-spi2-core python3-pyatspi dbus-bin sway waybar qt6-wayland
)
# clang and its runtime libraries (libFuzzer, ASan, UBSan), for scripts/fuzz.
FUZZ_PACKAGES=(
  clang libclang-rt-14-dev
)
# The portability checks of scripts/test: the clang + libc++ build (with GoogleTest's and
# cpp-httplib's sources, the latter fetched by apt-get from Debian's deb-src archive), the
# macOS-only files compiled by clang against the SDK stand-ins, and the Python scripts (the
# Linux-only call check, the property-list check).
PORTABILITY_PACKAGES=(
  clang libc++-dev libc++abi-dev googletest libbrotli-dev zlib1g-dev xz-utils python3
)
# scripts/format: the formatter that the repository's .clang-format is written for.
FORMAT_PACKAGES=(
  clang-format git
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
    echo "Install them as root (or with sudo where you use it): apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build_jobs: parallel build jobs: VANTOREL_JOBS when set, else one per processor.
build_jobs() { echo "${VANTOREL_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }
