// Durable file sync: data that must survive a power loss, pushed past every cache.
#pragma once

namespace vantorel {

// Flushes what was written to the open file or directory `fd` to the storage device itself,
// not only to the operating system's cache or the drive's own cache where the platform
// tells the two apart. Returns 0 on success, or -1 with errno set, as fsync(2) does.
int syncToDisk(int fd);

}  // namespace vantorel
