// Durable file sync where fsync(2) reaches the device (Linux and other POSIX systems).
#include "config/file_sync.h"

#include <unistd.h>

namespace vantorel {

int syncToDisk(int fd) { return ::fsync(fd); }

}  // namespace vantorel
