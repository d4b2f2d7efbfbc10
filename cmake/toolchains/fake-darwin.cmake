# A configure-only stand-in for a macOS build, for CI on Linux: CMake takes the system to be
# Darwin, so every if(APPLE) branch of this project's CMake code runs, and writes the
# bundle's Info.plist and resources. Nothing configured with it can be built: the compiler,
# the libraries and the headers are still Linux's (no macOS SDK here), and the compiler
# checks are skipped. Use with -DVANTOREL_TRAY=OFF (Qt's Apple configuration needs the SDK)
# and a stand-in VANTOREL_ICONUTIL; see scripts/lib/apple_checks.sh.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 23.0)
set(CMAKE_OSX_SYSROOT "" CACHE PATH "No SDK: configure only")
set(CMAKE_C_COMPILER_WORKS TRUE)
set(CMAKE_CXX_COMPILER_WORKS TRUE)
# Try-compiles would link with Apple's linker flags; take the answers they would give.
set(CMAKE_HAVE_LIBC_PTHREAD TRUE CACHE BOOL "")
# Linux's libraries stand in for the SDK's and Homebrew's, so that find_package succeeds.
set(CMAKE_LIBRARY_ARCHITECTURE x86_64-linux-gnu)
