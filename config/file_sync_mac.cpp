// Durable file sync on macOS, where fsync(2) stops at the drive's volatile cache.
#include "config/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

namespace vantorel {

int syncToDisk(int fd) {
  // F_FULLFSYNC also asks the drive to write out its cache. File systems that do not
  // support it (some network and FAT volumes) refuse it; fsync is the best they offer.
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
  return ::fsync(fd);
}

}  // namespace vantorel
