# The macOS checks that can run on Linux, without the SDK. Sourced by scripts/test.
#   - the Apple version rules of cmake/VantorelApple.cmake (ICU 74, Qt against the
#     deployment target), run as a CMake script with APPLE set;
#   - a faked-Darwin configure (cmake/toolchains/fake-darwin.cmake) of the project without
#     the tray app: the bundle's Info.plist, its Resources, the install rules, CPack's
#     generator, and which tests a non-Linux build leaves out;
#   - Info.plist and the LaunchAgent that install-sync-agent --print writes, parsed with
#     plistlib (scripts/lib/apple_plists.py);
#   - the macOS-only files that Linux's headers can compile, compiled with the Apple macros
#     forced (scripts/lib/apple_branches.py, which also lists those that need the SDK).
# Nothing here runs macOS code: the faked-Darwin build runs file copies only.

APPLE_DIR=build-fake-darwin

# apple_fail MESSAGE: prints it and fails the check.
apple_fail() { echo "Apple check failed: $*" >&2; return 1; }

# apple_version_rules: the configure stops on a too old ICU or a Qt too new for the target.
apple_version_rules() {
  local script=$APPLE_DIR/version_rules.cmake
  mkdir -p "$APPLE_DIR"
  printf '%s\n' 'include(${SOURCE}/cmake/VantorelApple.cmake)' 'vantorel_check_apple_versions()' \
    > "$script"
  local icu qt target expected output
  while IFS='|' read -r icu qt target expected; do
    if output=$(cmake -DAPPLE=1 -DVANTOREL_BREW=VANTOREL_BREW-NOTFOUND -DSOURCE="$PWD" \
                  -DICU_VERSION="$icu" ${qt:+-DQt6_VERSION=$qt} \
                  -DCMAKE_OSX_DEPLOYMENT_TARGET="$target" -P "$script" 2>&1); then
      [ "$expected" = ok ] || apple_fail "ICU $icu, Qt $qt, macOS $target was accepted"
    else
      [ "$expected" != ok ] && tr -s ' \n' '  ' <<<"$output" | grep -q -- "$expected" ||
        apple_fail "ICU $icu, Qt $qt, macOS $target: $output"
    fi
  done <<'CASES'
74.2|6.8.1|12.0|ok
76.1|6.9.0|12.0|ok
73.2|6.8.1|12.0|ICU 74 or later is needed
76.1|6.10.0|12.0|DCMAKE_OSX_DEPLOYMENT_TARGET=13.0
76.1|6.10.0|13.0|ok
76.1|6.12.0|13.0|DCMAKE_OSX_DEPLOYMENT_TARGET=14.4
CASES
}

# apple_fake_configure DIR [CMAKE ARGS]: a faked-Darwin configure; its output in DIR.log.
apple_fake_configure() {
  local dir=$1
  shift
  rm -rf "$dir"
  cmake -S . -B "$dir" -G Ninja -Wno-dev --toolchain "$PWD/cmake/toolchains/fake-darwin.cmake" \
    -DVANTOREL_TRAY=OFF -DVANTOREL_ICONUTIL=/bin/false "$@" > "$dir.log" 2>&1
}

# run_apple_checks BUILD_DIR: all of the above; BUILD_DIR is a configured Linux build.
run_apple_checks() {
  echo "== macOS without the SDK: version rules, faked-Darwin configure, property lists"
  python3 scripts/lib/apple_branches.py "$1"
  apple_version_rules
  # Debian's ICU (72) stands in for Homebrew's; the real minimum refuses it.
  if apple_fake_configure "$APPLE_DIR/refused"; then
    apple_fail "the faked-Darwin configure accepted ICU $(pkg-config --modversion icu-uc)"
  fi
  tr -s ' \n' '  ' < "$APPLE_DIR/refused.log" | grep -q "ICU 74 or later is needed" ||
    apple_fail "$(cat "$APPLE_DIR/refused.log")"

  local dir=$APPLE_DIR/project
  apple_fake_configure "$dir" -DVANTOREL_ICU_MIN_VERSION= ||
    apple_fail "faked-Darwin configure: $(cat "$dir.log")"
  local app="$dir/Vantorel Helper.app"
  [ -f "$app/Contents/Info.plist" ] || apple_fail "no Info.plist in $app"
  # The bundle's resources are copies (cmake -E copy): build those, and only those.
  local resource
  for resource in vantorel-helper.icns sync-agent.plist install-sync-agent; do
    grep -q "^build Vantorel\$ Helper.app/Contents/Resources/$resource:" "$dir/build.ninja" ||
      apple_fail "$resource is not copied into Contents/Resources"
  done
  ninja -C "$dir" "Vantorel Helper.app/Contents/Resources/sync-agent.plist" \
    "Vantorel Helper.app/Contents/Resources/install-sync-agent" >/dev/null
  # Everything installs inside the bundle at the top of the prefix: nothing under share/.
  if grep 'file(INSTALL' "$dir/cmake_install.cmake" | grep -v 'DESTINATION "${CMAKE_INSTALL_PREFIX}/."'; then
    apple_fail "an install rule outside the bundle"
  fi
  grep -q 'set(CPACK_GENERATOR "DragNDrop")' "$dir/CPackConfig.cmake" || apple_fail "CPack is not DragNDrop"
  # Tests that need Linux are left out, and the portable descriptor calls are taken.
  for target in faults_config_test faults_tray_test faults_network_test soak_test tray_e2e_test; do
    if grep -q "^build tests/$target:" "$dir/build.ninja"; then apple_fail "$target is built off Linux"; fi
  done
  grep -q 'descriptors_posix.cpp' "$dir/build.ninja" || apple_fail "descriptors_posix.cpp is not built"

  # The LaunchAgent as the installer writes it, for a bundle and a home with characters
  # that XML and sed treat specially.
  local where=$PWD/$APPLE_DIR/place
  rm -rf "$where" && mkdir -p "$where/Apps & <More>"
  cp -R "$app" "$where/Apps & <More>/"
  local copy="$where/Apps & <More>/Vantorel Helper.app" home="$where/Users/a|b&c\\d"
  HOME=$home "$copy/Contents/Resources/install-sync-agent" --print > "$APPLE_DIR/agent.plist"
  python3 scripts/lib/apple_plists.py "$app/Contents/Info.plist" "$APPLE_DIR/agent.plist" \
    "$copy/Contents/MacOS/Vantorel Helper" "$home/Library/Logs/Vantorel Helper" \
    "$(sed -n 's/^CMAKE_OSX_DEPLOYMENT_TARGET:STRING=//p' "$dir/CMakeCache.txt")"
}
