// Matching the command line's arguments.
#include "app/arguments.h"

#include <cstring>

namespace vantorel {

bool hasArgument(int argc, const char* const* argv, const char* argument) {
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr && std::strcmp(argv[i], argument) == 0) return true;
  }
  return false;
}

}  // namespace vantorel
