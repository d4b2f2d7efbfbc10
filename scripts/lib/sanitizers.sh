# Sanitizer builds of the test suite. Sourced by scripts/test.
#   build-asan: AddressSanitizer + UndefinedBehaviorSanitizer (leak checking on), whole suite.
#   build-tsan: ThreadSanitizer, the tests labelled "tsan" (HTTP, sync runs, tray).
# Any report fails the test that produced it, and so the run. Child processes that the tests
# start inherit the options (tests/support/child_process.cpp passes them on), and exit 66 on a
# report so that it never looks like one of the helper's own exit statuses.

SANITIZER_ASAN_OPTIONS="detect_leaks=1:exitcode=66"
SANITIZER_UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=66"
SANITIZER_TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66"

# -O1 with line tables only: what the sanitizers' reports need (a stack with file and line),
# at a little over half the compile time of -O2 -g, which matters on a 2-core CI machine.
SANITIZER_CXX_FLAGS="-O1 -g1 -DNDEBUG"

# sanitizer_build DIR SANITIZERS [TARGET [TEST_FLAGS [LABEL]]]: configures the project in DIR
# with SANITIZERS, test code also compiled with TEST_FLAGS (a CMake list) and only the test
# files labelled LABEL when one is given, and builds TARGET (default: everything).
sanitizer_build() {
  local dir=$1 sanitizers=$2 target=${3:-all} test_flags=${4:-} label=${5:-}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_WERROR=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$SANITIZER_CXX_FLAGS" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$SANITIZER_CXX_FLAGS" \
    -DVANTOREL_TEST_CXX_FLAGS="$test_flags" -DVANTOREL_TESTS_LABEL="$label" \
    -DVANTOREL_SANITIZE="$sanitizers" >/dev/null
  cmake --build "$dir" -j "$(build_jobs)" --target "$target"
}

# run_sanitizer_suites: both sanitizer builds and their test runs; fails on any report.
run_sanitizer_suites() {
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer: whole suite"
  # Test code at -O0 in both builds: with both sanitizers a test file compiles in 17 s
  # instead of 30 s at -O1, and every check stays on it; the code under test keeps -O1.
  sanitizer_build build-asan address,undefined all -O0
  ASAN_OPTIONS=$SANITIZER_ASAN_OPTIONS UBSAN_OPTIONS=$SANITIZER_UBSAN_OPTIONS \
    ctest --test-dir build-asan --output-on-failure -j "$(build_jobs)"

  echo "== ThreadSanitizer: tests labelled tsan"
  # Only the labelled files are compiled: the executables hold other files too.
  sanitizer_build build-tsan thread vantorel_tsan_tests -O0 tsan
  TSAN_OPTIONS=$SANITIZER_TSAN_OPTIONS \
    ctest --test-dir build-tsan --output-on-failure -j "$(build_jobs)" -L tsan --no-tests=error
}

# sanitizers_wanted: true in CI, or when VANTOREL_SANITIZERS=1 asks for them locally.
sanitizers_wanted() { [ "${CI:-}" = "true" ] || [ "${VANTOREL_SANITIZERS:-0}" = "1" ]; }
