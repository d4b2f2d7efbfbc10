// A stand-in tray module for the loader's tests: it leaves a trace when it is loaded and
// when its entry runs, and carries the build stamp that it was built with, if any.
#include <cstdio>
#include <cstdlib>

namespace {

// One line in the file that VANTOREL_TEST_MODULE_TRACE names.
void trace(const char* what) {
  const char* file = std::getenv("VANTOREL_TEST_MODULE_TRACE");
  if (!file) return;
  if (std::FILE* out = std::fopen(file, "a")) {
    std::fprintf(out, "%s\n", what);
    std::fclose(out);
  }
}

// Runs when the loader maps the module, before the program can look at it.
struct LoadTrace {
  LoadTrace() { trace("loaded"); }
} loadTrace;

}  // namespace

extern "C" int vantorel_tray_main(int, char**, const void*) {
  trace("entered");
  return 42;
}

#ifdef VANTOREL_FAKE_STAMP
extern "C" const char* const vantorel_tray_stamp = VANTOREL_FAKE_STAMP;
#endif
