// The C library's allocator behind SQLite, out of the sanitizer's sight.
#include "fuzz/sqlite_heap.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
// The allocator underneath malloc, which the sanitizers do not intercept.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);
extern "C" void __libc_free(void* block);
#endif

namespace vantorel::fuzz {
namespace {

#if defined(__GLIBC__)
// Each block starts with its size, which SQLite asks for.
constexpr std::size_t kHeader = sizeof(std::int64_t);

void* withSize(void* block, int size) {
  if (block == nullptr) return nullptr;
  *static_cast<std::int64_t*>(block) = size;
  return static_cast<char*>(block) + kHeader;
}
void* start(void* payload) { return static_cast<char*>(payload) - kHeader; }

void* nativeMalloc(int size) {
  return withSize(__libc_malloc(static_cast<std::size_t>(size) + kHeader), size);
}
void nativeFree(void* payload) {
  if (payload != nullptr) __libc_free(start(payload));
}
void* nativeRealloc(void* payload, int size) {
  return withSize(__libc_realloc(start(payload), static_cast<std::size_t>(size) + kHeader), size);
}
int nativeSize(void* payload) {
  return payload == nullptr ? 0 : static_cast<int>(*static_cast<std::int64_t*>(start(payload)));
}
int roundUp(int size) { return (size + 7) & ~7; }
int init(void*) { return SQLITE_OK; }
void shutdown(void*) {}
#endif

}  // namespace

void useNativeHeapForSqlite() {
#if defined(__GLIBC__)
  static const sqlite3_mem_methods methods{nativeMalloc, nativeFree, nativeRealloc, nativeSize,
                                           roundUp,      init,       shutdown,      nullptr};
  sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
#endif
}

}  // namespace vantorel::fuzz
