# clang with LLVM's libc++ in place of libstdc++: the standard library that macOS has, so
# that a missing include or a libstdc++-only extension shows up on Linux too. Every C++
# dependency must be built with it as well (GoogleTest: scripts/lib/libcxx_build.sh), so
# the Qt backend, which links Debian's libstdc++ Qt, cannot be part of such a build.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-stdlib=libc++")
