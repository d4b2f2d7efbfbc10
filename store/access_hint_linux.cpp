// The refused-read hint on Linux: file permissions are the only gate.
#include "store/access_hint.h"

namespace vantorel {

const char* accessRefusedHint() {
  return "Check the permissions of the file and its folders, then sync again.";
}

}  // namespace vantorel
