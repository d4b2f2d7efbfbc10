# A configure-only stand-in for a macOS build, for CI on Linux: CMake takes the system to be
# Darwin, so every if(APPLE) branch of this project's CMake code runs, and writes the
# bundle's Info.plist and resources. Nothing configured with it can be built: the compiler,
# the libraries and the headers are still Linux's (no macOS SDK here), and the compiler
# checks are skipped. Use with a stand-in VANTOREL_ICONUTIL, and either -DVANTOREL_TRAY=OFF or
# the stand-in Qt package of scripts/lib/apple_qt (Qt's own Apple configuration needs the
# SDK); see scripts/lib/apple_checks.sh.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 23.0)
set(CMAKE_OSX_SYSROOT "" CACHE PATH "No SDK: configure only")
set(CMAKE_C_COMPILER_WORKS TRUE)
set(CMAKE_CXX_COMPILER_WORKS TRUE)
# The tray app's Objective-C++ files: Linux's clang stands in for Apple's, and no Mach-O
# tool runs at configure time.
set(CMAKE_OBJCXX_COMPILER clang++)
set(CMAKE_OBJCXX_COMPILER_WORKS TRUE)
set(CMAKE_INSTALL_NAME_TOOL /bin/true CACHE FILEPATH "No Mach-O files: configure only")
# Try-compiles would link with Apple's linker flags; take the answers they would give.
set(CMAKE_HAVE_LIBC_PTHREAD TRUE CACHE BOOL "")
# Linux's libraries stand in for the SDK's and Homebrew's, so that find_package succeeds.
set(CMAKE_LIBRARY_ARCHITECTURE x86_64-linux-gnu)
