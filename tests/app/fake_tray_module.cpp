// A stand-in tray module for the loader's tests: it leaves a trace when it is loaded and
// when its entry runs.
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
