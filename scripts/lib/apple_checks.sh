# The macOS checks that can run on Linux, without the SDK. Sourced by scripts/test.
#   - the Apple version rules of cmake/VantorelApple.cmake (ICU 74; the SDK and Xcode that
#     Qt needs; Qt and the shipped libraries' minos against the deployment target; the
#     target that follows them), run as a CMake script with APPLE set;
#   - the body of the Qt deployment script (cmake/VantorelDeploy.cmake), run against a
#     stand-in of qt_deploy_runtime_dependencies and of codesign;
#   - the README's faked-Darwin configure with no pkg-config;
#   - scripts/check-mac-bundle against a stand-in otool and codesign;
#   - a faked-Darwin configure (cmake/toolchains/fake-darwin.cmake) of the project without
#     the tray app: the bundle's Info.plist, its Resources, the install rules, CPack's
#     generator, and which tests a non-Linux build leaves out; and one with the tray app
#     against a stand-in Qt package (scripts/lib/apple_qt): the module, the login item in
#     the app's own executable, the deployment script and the deployment target;
#   - Info.plist and the LaunchAgents that install-sync-agent --print and
#     install-login-item --print write, parsed with plistlib (scripts/lib/apple_plists.py);
#     install-sync-agent against a stand-in launchctl, install-login-item against a
#     stand-in sw_vers and app executable;
#   - every macOS-only file compiled by clang for a Darwin target at macOS 12, availability
#     and ARC enforced, against the SDK stand-ins in scripts/lib/apple_sdk
#     (scripts/lib/apple_branches.py, which also lists the Apple branches that only a Mac
#     compiles).
# Nothing here runs macOS code: the faked-Darwin build runs file copies only.

APPLE_DIR=build-fake-darwin

# apple_fail MESSAGE: prints it and fails the check.
apple_fail() { echo "Apple check failed: $*" >&2; return 1; }

# apple_version_rules: the configure stops on a too old ICU, on a macOS SDK or Xcode too old
# for the Qt, or on a Qt or a shipped library that needs a newer macOS than the target given,
# and with no target given takes the oldest that the Qt found (or, without Qt, the helper)
# and every shipped library run on. Each row: ICU, Qt, the target given, the minimums that
# Qt exports (MACOS/SDK/XCODE, empty: none, the table serves), the SDK and Xcode found, the
# minos of the ICU library that a stand-in otool reports for each architecture (empty: no
# otool), and EXPECTED: target=X for a configure that goes on, else its error.
apple_version_rules() {
  local script=$APPLE_DIR/version_rules.cmake stubs=$PWD/$APPLE_DIR/version-stubs
  mkdir -p "$APPLE_DIR" && rm -rf "$stubs" && mkdir -p "$stubs"
  printf '%s\n' 'include(${SOURCE}/cmake/VantorelApple.cmake)' 'vantorel_check_apple_versions()' \
    'message("target=${CMAKE_OSX_DEPLOYMENT_TARGET}")' > "$script"
  # The stand-in otool prints LC_BUILD_VERSION with its tool's version, and one
  # LC_VERSION_MIN_MACOSX (macOS 10.13) and LC_SOURCE_VERSION, as Xcode's otool does; only
  # the minos (and 10.13) may count.
  cat > "$stubs/otool" <<'SH'
#!/bin/sh
for m in $STUB_MINOS; do
  printf '      cmd LC_BUILD_VERSION\n  cmdsize 32\n platform 1\n    minos %s\n      sdk 15.0\n   ntools 1\n     tool 3\n  version 1115.7.3\n' "$m"
done
printf '      cmd LC_VERSION_MIN_MACOSX\n  cmdsize 16\n  version 10.13\n      sdk 10.14\n'
printf '      cmd LC_SOURCE_VERSION\n  cmdsize 16\n  version 99.0\n'
SH
  printf '\317\372\355\376' > "$stubs/libicuuc.76.dylib"
  chmod +x "$stubs/otool"
  local icu qt target exported sdk xcode minos expected output qtmin qtsdk qtxcode otool
  while IFS='|' read -r icu qt target exported sdk xcode minos expected; do
    IFS=/ read -r qtmin qtsdk qtxcode <<<"$exported"
    otool=VANTOREL_OTOOL-NOTFOUND
    [ -z "$minos" ] || otool=$stubs/otool
    if output=$(STUB_MINOS=${minos//,/ } cmake -DAPPLE=1 -DVANTOREL_BREW=VANTOREL_BREW-NOTFOUND \
                  -DSOURCE="$PWD" -DICU_VERSION="$icu" ${qt:+-DQt6_VERSION=$qt} \
                  -DQT_SUPPORTED_MIN_MACOS_VERSION="$qtmin" \
                  -DQT_SUPPORTED_MIN_MACOS_SDK_VERSION="$qtsdk" \
                  -DQT_SUPPORTED_MIN_MACOS_XCODE_VERSION="$qtxcode" \
                  -DVANTOREL_MACOS_SDK_VERSION="$sdk" -DVANTOREL_XCODE_VERSION="$xcode" \
                  -DICU_UC_LIBRARY="$stubs/libicuuc.76.dylib" \
                  -DVANTOREL_OTOOL="$otool" \
                  -DCMAKE_OSX_DEPLOYMENT_TARGET="$target" -P "$script" 2>&1); then
      grep -qx -- "$expected" <<<"$output" ||
        apple_fail "ICU $icu, Qt $qt, macOS '$target', $exported, SDK $sdk, Xcode $xcode, minos $minos: $output (expected $expected)"
    else
      [[ $expected != target=* ]] && tr -s ' \n' '  ' <<<"$output" | grep -q -- "$expected" ||
        apple_fail "ICU $icu, Qt $qt, macOS '$target', $exported, SDK $sdk, Xcode $xcode, minos $minos: $output"
    fi
  done <<'CASES'
74.2|6.8.1||||||target=12.0
76.1|6.9.0||||||target=12.0
76.1|6.10.0||||||target=13.0
76.1|6.12.0||||||target=14.4
76.1|||||||target=12.0
74.2|6.8.1|12.0|||||target=12.0
76.1|6.10.0|13.0|||||target=13.0
76.1|6.10.0|14.0|||||target=14.0
76.1||11.0|||||target=11.0
73.2|6.8.1||||||ICU 74 or later is needed
76.1|6.10.0|12.0|||||DCMAKE_OSX_DEPLOYMENT_TARGET=13.0
76.1|6.12.0|13.0|||||DCMAKE_OSX_DEPLOYMENT_TARGET=14.4
76.1|6.11.0||13/14/15||||target=13.0
76.1|6.13.0||15/26/26|26.0|26.0||target=15.0
76.1|6.13.0|14.0|15/26/26||||DCMAKE_OSX_DEPLOYMENT_TARGET=15.0
76.1|6.12.0|||15.2|16.2||target=14.4
76.1|6.12.0|||14.5|16.2||needs the macOS 15 SDK or later, but the SDK is macOS 14.5
76.1|6.12.0|||15.2|15.4||needs Xcode 16 or later, but Xcode is 15.4
76.1|6.11.0||13/14/15|14.5|15.0||target=13.0
76.1|6.11.0||13/14/15|13.3|15.0||needs the macOS 14 SDK or later
76.1|6.8.1|||||13.0,14.0|target=14.0
76.1|6.8.1|||||12.0,12.0|target=12.0
76.1||||||15.0,13.0|target=15.0
76.1|6.12.0|||||13.0,13.0|target=14.4
76.1|6.8.1|13.0||||13.0,14.0|libicuuc.76.dylib .* runs on macOS 14.0 and later
CASES
}

# apple_deploy_script: the body of our Qt deployment script hands the bundle's name to
# qt_deploy_runtime_dependencies as one argument, whatever it holds, and asks macdeployqt to
# sign what it rewrites (ad hoc, or with the identity given, then with the hardened runtime
# and a timestamp); it signs nothing itself, as the bundle holds no other executable of ours.
# A stand-in of that function (the same option names as Qt's) and a stand-in codesign record
# what they were given. The last rows are the negative controls: a body without the signing
# option, or one that runs codesign itself, is refused.
apple_deploy_script() {
  local script=$APPLE_DIR/deploy_check.cmake stubs=$PWD/$APPLE_DIR/deploy-stubs
  mkdir -p "$APPLE_DIR" && rm -rf "$stubs" && mkdir -p "$stubs"
  printf '#!/bin/sh\nfor a in "$@"; do printf "%%s|" "$a"; done >> "$CODESIGN_CALLS"\necho >> "$CODESIGN_CALLS"\n' \
    > "$stubs/codesign"
  chmod +x "$stubs/codesign"
  cat > "$script" <<'CMAKE'
include(${SOURCE}/cmake/VantorelDeploy.cmake)
function(qt_deploy_runtime_dependencies)
  cmake_parse_arguments(PARSE_ARGV 0 arg "GENERATE_QT_CONF;VERBOSE;NO_OVERWRITE"
    "EXECUTABLE;BIN_DIR;LIB_DIR;PLUGINS_DIR" "ADDITIONAL_MODULES;DEPLOY_TOOL_OPTIONS")
  if(arg_UNPARSED_ARGUMENTS OR NOT "${arg_EXECUTABLE}" STREQUAL "${NAME}" OR
     NOT "${arg_ADDITIONAL_MODULES}" STREQUAL "${MODULE}")
    message(FATAL_ERROR "EXECUTABLE '${arg_EXECUTABLE}', modules '${arg_ADDITIONAL_MODULES}', "
      "unparsed '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  if(NOT "${arg_DEPLOY_TOOL_OPTIONS}" STREQUAL "${OPTIONS}")
    message(FATAL_ERROR "macdeployqt options '${arg_DEPLOY_TOOL_OPTIONS}', not '${OPTIONS}'")
  endif()
endfunction()
# An empty MODULES or IDENTITY is one left out.
vantorel_qt_deploy_content(content "${NAME}" MODULES "${MODULE}" IDENTITY "${IDENTITY}")
# The faults that the check must catch, made in the body it wrote.
if(FAULT STREQUAL "unsigned")
  string(REGEX REPLACE "\n  DEPLOY_TOOL_OPTIONS[^\n]*" "" content "${content}")
elseif(FAULT STREQUAL "signs")
  string(PREPEND content "execute_process(COMMAND codesign --force --sign - \"\${QT_DEPLOY_PREFIX}/${NAME}\")\n")
endif()
file(WRITE ${OUT} "${content}")
set(QT_DEPLOY_PREFIX "${PREFIX}")
include(${OUT})
file(READ "$ENV{CODESIGN_CALLS}" calls)
if(NOT calls STREQUAL "")
  message(FATAL_ERROR "codesign got '${calls}'")
endif()
CMAKE
  local name module identity fault options calls=$PWD/$APPLE_DIR/codesign.calls
  local prefix=$PWD/$APPLE_DIR/deploy-prefix got
  while IFS='|' read -r name module identity fault options; do
    : > "$calls"
    got=0
    PATH="$stubs:$PATH" CODESIGN_CALLS=$calls cmake -DSOURCE="$PWD" -DNAME="$name" \
      -DMODULE="$module" -DIDENTITY="$identity" -DFAULT="$fault" -DOPTIONS="$options" \
      -DPREFIX="$prefix" -DOUT="$PWD/$APPLE_DIR/deploy_body.cmake" -P "$script" \
      > "$APPLE_DIR/deploy.log" 2>&1 || got=$?
    if [ -z "$fault" ]; then
      [ "$got" = 0 ] || apple_fail "the deployment script for \"$name\", \"$module\", identity '$identity': $(cat "$APPLE_DIR/deploy.log")"
    else
      [ "$got" != 0 ] || apple_fail "the deployment check let a body with the fault '$fault' through"
    fi
  done <<'NAMES'
Vantorel Helper.app||||-codesign=-
Vantorel Helper.app|Vantorel Helper.app/Contents/PlugIns/tray module.so|||-codesign=-
Odd "name"; with ${x} and \ .app||||-codesign=-
A.app|A.app/Contents/PlugIns/m.so|||-codesign=-
A.app||Developer ID Application: X (T)||-codesign=Developer ID Application: X (T);-hardened-runtime;-timestamp
A.app|||unsigned|-codesign=-
A.app|||signs|-codesign=-
NAMES
}

# apple_sync_agent APP: install-sync-agent from APP's Resources against a stand-in launchctl
# whose bootstrap fails as launchd's does right after a bootout (5, "Input/output error") a
# given number of times: it tries again and succeeds, or after its last try shows launchd's
# text and exits with launchd's status. A stand-in sleep keeps the pauses out of the check.
apple_sync_agent() {
  local installer="$1/Contents/Resources/install-sync-agent" stubs=$PWD/$APPLE_DIR/stubs
  local state=$PWD/$APPLE_DIR/launchctl-state home=$PWD/$APPLE_DIR/agent-home
  rm -rf "$stubs" && mkdir -p "$stubs"
  cat > "$stubs/launchctl" <<'SH'
#!/bin/sh
echo "$*" >> "$STUB_STATE.calls"
if [ "$1" = bootstrap ]; then
  tries=$(cat "$STUB_STATE" 2>/dev/null || echo 0)
  echo $((tries + 1)) > "$STUB_STATE"
  if [ "$tries" -lt "$STUB_FAILS" ]; then
    echo "Bootstrap failed: 5: Input/output error" >&2
    exit 5
  fi
fi
SH
  printf '#!/bin/sh
' > "$stubs/sleep"
  chmod +x "$stubs/launchctl" "$stubs/sleep"
  local fails status calls text out got
  while IFS='|' read -r fails status calls text; do
    rm -rf "$home" "$state" "$state.calls"
    got=0
    out=$(HOME=$home PATH="$stubs:$PATH" STUB_STATE=$state STUB_FAILS=$fails "$installer" 2>&1) ||
      got=$?
    [ "$got" = "$status" ] ||
      apple_fail "install-sync-agent with $fails refusals: status $got, not $status: $out"
    [ "$(grep -c '^bootstrap gui/' "$state.calls")" = "$calls" ] ||
      apple_fail "install-sync-agent with $fails refusals: $(cat "$state.calls")"
    grep -qF -- "$text" <<<"$out" || apple_fail "install-sync-agent with $fails refusals: $out"
    if [ "$status" = 0 ] && grep -q "Bootstrap failed" <<<"$out"; then
      apple_fail "install-sync-agent showed a refusal it got past: $out"
    fi
  done <<'CASES'
0|0|1|Installed
1|0|2|Installed
4|0|5|Installed
99|5|5|Bootstrap failed: 5: Input/output error
CASES
}

# apple_login_item APP: install-login-item from APP's Resources on macOS 13 and later (a
# stand-in sw_vers says which) has the app's own executable register the login item (a
# stand-in that records its arguments); on macOS 12 it writes the LaunchAgent, and --remove
# takes that away as well as unregistering.
apple_login_item() {
  local installer="$1/Contents/Resources/install-login-item" stubs=$PWD/$APPLE_DIR/login-stubs
  local home=$PWD/$APPLE_DIR/login-home calls=$PWD/$APPLE_DIR/login-program.calls
  local agent=$home/Library/LaunchAgents/com.vantorel.helper.login.plist
  rm -rf "$stubs" && mkdir -p "$stubs"
  printf '#!/bin/sh\necho "$STUB_MACOS"\n' > "$stubs/sw_vers"
  printf '#!/bin/sh\necho "$*" >> "%s"\n' "$calls" > "$1/Contents/MacOS/Vantorel Helper"
  chmod +x "$stubs/sw_vers" "$1/Contents/MacOS/Vantorel Helper"
  local macos arg program has_agent
  while IFS='|' read -r macos arg program has_agent; do
    rm -f "$calls"
    [ "$arg" = --remove ] || rm -rf "$home"
    HOME=$home PATH="$stubs:$PATH" STUB_MACOS=$macos "$installer" $arg >/dev/null ||
      apple_fail "install-login-item $arg on macOS $macos failed"
    [ "$(cat "$calls" 2>/dev/null)" = "$program" ] ||
      apple_fail "install-login-item $arg on macOS $macos: the app got '$(cat "$calls" 2>/dev/null)'"
    if [ -e "$agent" ]; then [ "$has_agent" = yes ]; else [ "$has_agent" = no ]; fi ||
      apple_fail "install-login-item $arg on macOS $macos: agent there is not $has_agent"
  done <<'CASES'
13.0||--login-item register|no
26.1||--login-item register|no
12.7.4|||yes
14.5|--remove|--login-item unregister|no
12.7.4|||yes
12.7.4|--remove||no
CASES
}

# apple_build_version FILE ARCH MINOS: LC_BUILD_VERSION (with its tool's version) and
# LC_SOURCE_VERSION as `otool -arch all -l` prints them for one architecture of a universal
# file: only the minos may count.
apple_build_version() {
  printf '%s (architecture %s):\nLoad command 9\n      cmd LC_BUILD_VERSION\n  cmdsize 32\n platform 1\n    minos %s\n      sdk 15.0\n   ntools 1\n     tool 3\n  version 1115.7.3\n' \
    "$1" "$2" "$3"
  printf 'Load command 10\n      cmd LC_SOURCE_VERSION\n  cmdsize 16\n  version 99.0\n'
}

# apple_bundle_libraries: scripts/check-mac-bundle over a bundle of stand-in Mach-O files
# (their magic numbers only) and stand-ins of otool and codesign that print what Xcode's would
# for them: it passes a bundle whose libraries are all inside it or the system's, built for
# the macOS that its Info.plist promises or an older one, and signed; it fails on a library
# from Homebrew, on an @rpath that none of the file's run paths finds in the bundle, on a copy
# that is missing, on a file whose minos (of any architecture) is newer than
# LSMinimumSystemVersion, and on a signature that does not hold.
apple_bundle_libraries() {
  local where=$PWD/$APPLE_DIR/libraries app stubs=$PWD/$APPLE_DIR/otool-stubs
  app="$where/A B.app"
  rm -rf "$where" "$stubs" && mkdir -p "$app/Contents/MacOS" "$stubs" \
    "$app/Contents/Frameworks/QtCore.framework/Versions/A" "$app/Contents/PlugIns/platforms"
  local file
  for file in "MacOS/A B" Frameworks/QtCore.framework/Versions/A/QtCore \
    Frameworks/libicuuc.74.dylib PlugIns/platforms/libqcocoa.dylib; do
    printf '\317\372\355\376' > "$app/Contents/$file"
  done
  printf '<plist version="1.0">\n<dict>\n  <key>LSMinimumSystemVersion</key>\n  <string>13.0</string>\n</dict>\n</plist>\n' \
    > "$app/Contents/Info.plist"
  # The stand-ins: `otool [-arch all] -L|-l|-D FILE` prints $stubs/NAME.L, .l or .D (NAME:
  # FILE's name); codesign fails with Apple's text when CODESIGN_FAILS is set.
  cat > "$stubs/otool" <<'SH'
#!/bin/sh
while [ $# -gt 2 ]; do shift; done
echo "$2:"
name=$(basename "$2")
[ ! -f "$OTOOL_STUBS/$name.${1#-}" ] || cat "$OTOOL_STUBS/$name.${1#-}"
SH
  cat > "$stubs/codesign" <<'SH'
#!/bin/sh
[ "$*" = "--verify --deep --strict $APP" ] || { echo "codesign: unexpected $*" >&2; exit 3; }
[ -z "$CODESIGN_FAILS" ] || { echo "$APP: a sealed resource is missing or invalid" >&2; exit 1; }
SH
  chmod +x "$stubs/otool" "$stubs/codesign"
  local lib='(compatibility version 1.0.0, current version 1.0.0)'
  printf '\t@executable_path/../Frameworks/libicuuc.74.dylib %s\n' "$lib" > "$stubs/libicuuc.74.dylib.L"
  echo '@executable_path/../Frameworks/libicuuc.74.dylib' > "$stubs/libicuuc.74.dylib.D"
  printf '\t/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit %s\n\t@rpath/QtCore.framework/Versions/A/QtCore %s\n' \
    "$lib" "$lib" > "$stubs/libqcocoa.dylib.L"
  printf '          cmd LC_RPATH\n      cmdsize 48\n         path @executable_path/../Frameworks (offset 12)\n' \
    > "$stubs/A B.l"
  local main minos signature expected out got
  while IFS='|' read -r main minos signature expected; do
    printf '\t%s %s\n\t/usr/lib/libc++.1.dylib %s\n' "$main" "$lib" "$lib" > "$stubs/A B.L"
    {
      printf '          cmd LC_RPATH\n      cmdsize 48\n         path @loader_path/../../Frameworks (offset 12)\n'
      apple_build_version libqcocoa.dylib x86_64 "${minos%%,*}"
      apple_build_version libqcocoa.dylib arm64 "${minos#*,}"
    } > "$stubs/libqcocoa.dylib.l"
    got=0
    out=$(PATH="$stubs:$PATH" OTOOL_STUBS=$stubs APP=$app CODESIGN_FAILS=${signature#ok} \
      scripts/check-mac-bundle "$app" 2>&1) || got=$?
    if [ "$expected" = ok ]; then
      [ "$got" = 0 ] || apple_fail "check-mac-bundle refused $main, minos $minos, $signature: $out"
    else
      [ "$got" = 1 ] && grep -qF "$expected" <<<"$out" ||
        apple_fail "check-mac-bundle let $main, minos $minos, $signature through: $out"
    fi
  done <<'CASES'
@rpath/QtCore.framework/Versions/A/QtCore|12.0,13.0|ok|ok
@executable_path/../Frameworks/libicuuc.74.dylib|13.0,13.0|ok|ok
/opt/homebrew/opt/icu4c/lib/libicuuc.74.dylib|13.0,13.0|ok|links /opt/homebrew/opt/icu4c/lib/libicuuc.74.dylib
@rpath/QtDBus.framework/Versions/A/QtDBus|13.0,13.0|ok|links @rpath/QtDBus.framework/Versions/A/QtDBus
@loader_path/../Frameworks/libmissing.dylib|13.0,13.0|ok|links @loader_path/../Frameworks/libmissing.dylib
@rpath/QtCore.framework/Versions/A/QtCore|13.0,14.0|ok|needs macOS 14.0, but the bundle promises 13.0
@rpath/QtCore.framework/Versions/A/QtCore|13.0.1,13.0|ok|needs macOS 13.0.1
@rpath/QtCore.framework/Versions/A/QtCore|13.0,13.0|broken|a sealed resource is missing or invalid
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

# apple_tray_configure: a faked-Darwin configure of the tray app with the stand-in Qt package
# of scripts/lib/apple_qt (Qt 6.11, which exports macOS 13 as its minimum): the deployment
# target follows it into LSMinimumSystemVersion and the Objective-C++ compiles, which use
# ARC; the login item is compiled into the app's own executable (no separate tool) and the
# module built into Contents/PlugIns; the install runs the deployment script after the
# bundle, and that script, run against the stand-ins of apple_deploy_script, signs nothing
# itself and asks macdeployqt to sign ad hoc.
apple_tray_configure() {
  local dir=$APPLE_DIR/tray
  apple_fake_configure "$dir" -DVANTOREL_TRAY=ON -DQt6_DIR="$PWD/scripts/lib/apple_qt" \
    -DVANTOREL_STAND_IN_QT_VERSION=6.11.0 -DVANTOREL_STAND_IN_QT_MIN_MACOS=13 \
    -DVANTOREL_ICU_MIN_VERSION= -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_TOOLS=OFF ||
    apple_fail "faked-Darwin configure of the tray app: $(cat "$dir.log")"
  grep -q "Deployment target: macOS 13.0, the oldest that Qt 6.11.0 runs on" "$dir.log" ||
    apple_fail "the tray app's deployment target: $(grep 'Deployment target' "$dir.log")"
  python3 - "$dir/Vantorel Helper.app/Contents/Info.plist" <<'PY' || apple_fail "LSMinimumSystemVersion"
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    sys.exit(plistlib.load(f)["LSMinimumSystemVersion"] != "13.0")
PY
  # Each Objective-C++ compile, with the flags on the lines that follow its build line.
  awk '/^build .*\.mm\.o: / { mm = $2 } mm && /^  FLAGS = / { print mm ": " $0; mm = "" }' \
    "$dir/build.ninja" > "$dir.mm-flags"
  [ "$(grep -c . "$dir.mm-flags")" = "$(git ls-files '*.mm' | grep -c .)" ] || apple_fail "Objective-C++ compiles: $(cat "$dir.mm-flags")"
  if grep -v -e '-fobjc-arc' "$dir.mm-flags" || grep -v -e '-mmacosx-version-min=13.0' "$dir.mm-flags"; then
    apple_fail "an Objective-C++ file compiled without ARC or for another macOS"
  fi
  grep -q '^build Vantorel\$ Helper.app/Contents/PlugIns/vantorel-helper-tray.so: ' \
    "$dir/build.ninja" || apple_fail "the module is not built into the bundle"
  # The login item's code is the executable's own: the tool that once held it is gone.
  grep -q 'login_item_mac\.mm\.o: ' "$dir/build.ninja" || apple_fail "login_item_mac.mm is not compiled"
  if grep -q 'vantorel-login-item' "$dir/build.ninja"; then
    apple_fail "a separate login-item tool is still built"
  fi
  local module_line deploy_line
  module_line=$(grep -n 'vantorel-helper-tray.so' "$dir/cmake_install.cmake" | head -1 | cut -d: -f1)
  deploy_line=$(grep -n 'deploy_vantorel-helper.cmake' "$dir/cmake_install.cmake" | cut -d: -f1)
  [ -n "$module_line" ] && [ -n "$deploy_line" ] && [ "$deploy_line" -gt "$module_line" ] ||
    apple_fail "the deployment does not run after the bundle and its module are installed"
  local stubs=$PWD/$APPLE_DIR/deploy-stubs calls=$PWD/$APPLE_DIR/tray-codesign.calls
  : > "$calls"
  cat > "$APPLE_DIR/tray_deploy.cmake" <<'CMAKE'
function(qt_deploy_runtime_dependencies)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "EXECUTABLE" "ADDITIONAL_MODULES;DEPLOY_TOOL_OPTIONS")
  file(APPEND "$ENV{CODESIGN_CALLS}" "deploy ${arg_EXECUTABLE}|${arg_ADDITIONAL_MODULES}|${arg_DEPLOY_TOOL_OPTIONS}\n")
endfunction()
include(${SCRIPT})
CMAKE
  PATH="$stubs:$PATH" CODESIGN_CALLS=$calls cmake -DCMAKE_INSTALL_PREFIX=/dist \
    -DSCRIPT="$PWD/$dir/.qt/deploy_vantorel-helper.cmake" -P "$APPLE_DIR/tray_deploy.cmake" ||
    apple_fail "the tray app's deployment script"
  [ "$(cat "$calls")" = "deploy Vantorel Helper.app|Vantorel Helper.app/Contents/PlugIns/vantorel-helper-tray.so|-codesign=-" ] ||
    apple_fail "the tray app's deployment: $(cat "$calls")"
}

# run_apple_checks BUILD_DIR: all of the above; BUILD_DIR is a configured Linux build.
run_apple_checks() {
  echo "== macOS without the SDK: SDK stand-ins, version rules, deployment, faked-Darwin" \
    "configure, property lists, installers"
  python3 scripts/lib/apple_branches.py "$1"
  apple_version_rules
  apple_deploy_script
  apple_bundle_libraries
  apple_tray_configure
  # Debian's ICU (72) stands in for Homebrew's; the real minimum refuses it.
  if apple_fake_configure "$APPLE_DIR/refused"; then
    apple_fail "the faked-Darwin configure accepted ICU $(pkg-config --modversion icu-uc)"
  fi
  tr -s ' \n' '  ' < "$APPLE_DIR/refused.log" | grep -q "ICU 74 or later is needed" ||
    apple_fail "$(cat "$APPLE_DIR/refused.log")"

  # The README's configure (no tests, no tools) with no pkg-config: Xcode has none. CMake
  # would also find it outside PATH, so find_package(PkgConfig) is refused as well.
  local bin=$PWD/$APPLE_DIR/bin tool
  rm -rf "$bin" && mkdir -p "$bin"
  for tool in /usr/local/bin/* /usr/bin/* /bin/*; do
    case ${tool##*/} in pkg-config | pkgconf | *-pkg-config) continue ;; esac
    [ -e "$bin/${tool##*/}" ] || ln -s "$tool" "$bin/${tool##*/}"
  done
  PATH=$bin apple_fake_configure "$APPLE_DIR/readme" -DVANTOREL_ICU_MIN_VERSION= \
    -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_TOOLS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON ||
    apple_fail "faked-Darwin configure without pkg-config: $(cat "$APPLE_DIR/readme.log")"

  local dir=$APPLE_DIR/project
  apple_fake_configure "$dir" -DVANTOREL_ICU_MIN_VERSION= ||
    apple_fail "faked-Darwin configure: $(cat "$dir.log")"
  local app="$dir/Vantorel Helper.app"
  [ -f "$app/Contents/Info.plist" ] || apple_fail "no Info.plist in $app"
  # The bundle's resources are copies (cmake -E copy): build those, and only those.
  local resource
  for resource in vantorel-helper.icns sync-agent.plist install-sync-agent login-agent.plist \
    install-login-item; do
    grep -q "^build Vantorel\$ Helper.app/Contents/Resources/$resource:" "$dir/build.ninja" ||
      apple_fail "$resource is not copied into Contents/Resources"
  done
  ninja -C "$dir" "Vantorel Helper.app/Contents/Resources/sync-agent.plist" \
    "Vantorel Helper.app/Contents/Resources/install-sync-agent" \
    "Vantorel Helper.app/Contents/Resources/login-agent.plist" \
    "Vantorel Helper.app/Contents/Resources/install-login-item" >/dev/null
  # Everything installs inside the bundle at the top of the prefix: nothing under share/.
  if grep 'file(INSTALL' "$dir/cmake_install.cmake" |
    grep -v -e 'DESTINATION "${CMAKE_INSTALL_PREFIX}/."' \
      -e 'DESTINATION "${CMAKE_INSTALL_PREFIX}/Vantorel Helper.app/'; then
    apple_fail "an install rule outside the bundle"
  fi
  grep -q 'set(CPACK_GENERATOR "DragNDrop")' "$dir/CPackConfig.cmake" || apple_fail "CPack is not DragNDrop"
  # CPack's disk image links /Applications unless told not to.
  if grep -q 'CPACK_DMG_DISABLE_APPLICATIONS_SYMLINK "\(ON\|TRUE\|1\)"' "$dir/CPackConfig.cmake"; then
    apple_fail "the disk image has no /Applications link"
  fi
  # Tests that need Linux are left out, and the portable descriptor calls are taken.
  if grep -o '[A-Za-z0-9_/]*_linux_test\.cpp' "$dir/build.ninja" | sort -u | grep .; then
    apple_fail "tests named *_linux_test.cpp are built off Linux"
  fi
  grep -q '^build tests/app_test:' "$dir/build.ninja" || apple_fail "app_test is not built"
  grep -q 'descriptors_posix.cpp' "$dir/build.ninja" || apple_fail "descriptors_posix.cpp is not built"

  # The LaunchAgent as the installer writes it, for a bundle and a home with characters
  # that XML and sed treat specially.
  local where=$PWD/$APPLE_DIR/place
  rm -rf "$where" && mkdir -p "$where/Apps & <More>"
  cp -R "$app" "$where/Apps & <More>/"
  local copy="$where/Apps & <More>/Vantorel Helper.app" home="$where/Users/a|b&c\\d"
  HOME=$home "$copy/Contents/Resources/install-sync-agent" --print > "$APPLE_DIR/agent.plist"
  HOME=$home "$copy/Contents/Resources/install-login-item" --print > "$APPLE_DIR/login.plist"
  mkdir -p "$copy/Contents/MacOS" && printf '#!/bin/sh\n' > "$copy/Contents/MacOS/Vantorel Helper"
  chmod +x "$copy/Contents/MacOS/Vantorel Helper"
  apple_sync_agent "$copy"
  apple_login_item "$copy"
  python3 scripts/lib/apple_plists.py "$app/Contents/Info.plist" "$APPLE_DIR/agent.plist" \
    "$APPLE_DIR/login.plist" \
    "$copy/Contents/MacOS/Vantorel Helper" "$home/Library/Logs/Vantorel Helper" 12.0
}
