# The clang + libc++ build: every library but the Qt backend, the helper without its tray
# app, and the tests that need neither Qt nor Linux, which then run. Sourced by scripts/test.
#   build-libcxx/googletest: GoogleTest from Debian's source package, built with libc++
#   build-libcxx/httplib:    cpp-httplib's single header, from Debian's source package
#   build-libcxx/abseil:     Abseil's source package, built with the project (its time zones)
#   build-libcxx/project:    the project (VANTOREL_TRAY and VANTOREL_LINUX_TESTS off)
# Debian's libcpp-httplib-dev is split into a header and a libstdc++ library, which libc++
# code cannot link; upstream's header-only form is in the source package. Debian's Abseil is
# a libstdc++ library too. Both source packages are fetched once with apt-get from Debian's
# deb-src archive (into private apt folders: the system's apt configuration is not touched).

LIBCXX_DIR=build-libcxx
LIBCXX_TOOLCHAIN=cmake/toolchains/clang-libcxx.cmake

# libcxx_googletest: builds and installs GoogleTest into build-libcxx/googletest/install.
libcxx_googletest() {
  local dir=$LIBCXX_DIR/googletest
  [ -f "$dir/install/lib/cmake/GTest/GTestConfig.cmake" ] && return 0
  cmake -S /usr/src/googletest -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    --toolchain "$PWD/$LIBCXX_TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$PWD/$dir/install" \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
  cmake --build "$dir/build" -j "$(build_jobs)" >/dev/null
  cmake --install "$dir/build" >/dev/null
}

# libcxx_fetch_source PACKAGE DIR: downloads Debian's source package PACKAGE into DIR/apt.
libcxx_fetch_source() {
  local package=$1 dir=$2
  mkdir -p "$dir/apt/parts" "$dir/apt/lists/partial" "$dir/apt/cache"
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" \
    > "$dir/apt/parts/debian-src.sources"
  local apt=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$dir/apt/parts"
             -o Dir::State::Lists="$dir/apt/lists" -o Dir::Cache="$dir/apt/cache")
  if ! apt-get "${apt[@]}" update -qq ||
     ! (cd "$dir/apt" && apt-get "${apt[@]}" source --download-only -qq "$package"); then
    echo "Could not fetch $package's source package from Debian's deb-src archive" >&2
    return 1
  fi
}

# libcxx_abseil: Abseil's source tree in build-libcxx/abseil/source, which the project
# builds the parts of that it uses.
libcxx_abseil() {
  local dir=$PWD/$LIBCXX_DIR/abseil
  [ -f "$dir/source/CMakeLists.txt" ] && return 0
  libcxx_fetch_source abseil "$dir" || return 1
  rm -rf "$dir/source" && mkdir -p "$dir/source"
  tar -xzf "$dir"/apt/abseil_*.orig.tar.gz -C "$dir/source" --strip-components=1
}

# libcxx_httplib: the header-only cpp-httplib and a pkg-config file for it in
# build-libcxx/httplib, found first through PKG_CONFIG_PATH.
libcxx_httplib() {
  local dir=$PWD/$LIBCXX_DIR/httplib
  if [ ! -f "$dir/include/httplib.h" ]; then
    libcxx_fetch_source cpp-httplib "$dir" || return 1
    mkdir -p "$dir/include"
    tar -xJf "$dir"/apt/cpp-httplib_*.orig.tar.xz -C "$dir/apt" --wildcards '*/httplib.h'
    cp "$dir"/apt/*/httplib.h "$dir/include/httplib.h"
  fi
  printf '%s\n' "Name: cpp-httplib" "Description: cpp-httplib, header only" \
    "Version: $(pkg-config --modversion cpp-httplib)" \
    "Requires: openssl >= 1.1.1, zlib, libbrotlicommon, libbrotlidec, libbrotlienc" \
    "Libs: -pthread" \
    "Cflags: -I$dir/include -DCPPHTTPLIB_OPENSSL_SUPPORT -DCPPHTTPLIB_ZLIB_SUPPORT -DCPPHTTPLIB_BROTLI_SUPPORT" \
    > "$dir/cpp-httplib.pc"
}

# run_libcxx_build: the whole check; fails on a compile error, a warning or a failed test.
# At -O1 with line tables, as the sanitizer builds: it checks that the code compiles and
# passes its tests with libc++, and a file compiles in two thirds of the time of -O2 -g.
run_libcxx_build() {
  echo "== clang + libc++: the libraries, the helper without its tray app, portable tests"
  libcxx_googletest
  libcxx_httplib
  libcxx_abseil
  PKG_CONFIG_PATH="$PWD/$LIBCXX_DIR/httplib${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}" \
  cmake -S . -B "$LIBCXX_DIR/project" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    --toolchain "$PWD/$LIBCXX_TOOLCHAIN" -DCMAKE_PREFIX_PATH="$PWD/$LIBCXX_DIR/googletest/install" \
    -DVANTOREL_ABSL_SOURCE="$PWD/$LIBCXX_DIR/abseil/source" \
    -DVANTOREL_WERROR=ON -DVANTOREL_TRAY=OFF -DVANTOREL_LINUX_TESTS=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    >/dev/null
  cmake --build "$LIBCXX_DIR/project" -j "$(build_jobs)"
  ctest --test-dir "$LIBCXX_DIR/project" --output-on-failure -j "$(build_jobs)" --no-tests=error
}
