// Whether a file is a complete shared object of this system's format, judged before loading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantorel {

// Why the open file `fd` is not a complete shared object for this system, or nullopt when
// it may be handed to the loader: its headers are whole and every range of the file that
// they name lies inside it. The loader maps such ranges without reading them first, so a
// file cut short would end the process with SIGBUS on first touch instead of failing. The
// reason says what is wrong, such as "it ends at byte 100000, but its section header table
// ends at byte 5154632". Reads `fd` with pread only; its offset is unchanged.
std::optional<std::string> sharedObjectFault(int fd);

namespace shared_object {

// The format's own part of sharedObjectFault, one file per platform: `fd` is a regular
// file of `size` bytes.
std::optional<std::string> formatFault(int fd, std::uint64_t size);

// Reads exactly `size` bytes at `offset`; false when the file has fewer there.
bool readAt(int fd, void* into, std::size_t size, std::uint64_t offset);

// The reason when the `length` bytes at `offset` that the headers call `what` do not lie
// inside the first `end` bytes of the file; offset and length come from the file, so any
// value is handled.
std::optional<std::string> rangeFault(const std::string& what, std::uint64_t offset,
                                      std::uint64_t length, std::uint64_t end);

}  // namespace shared_object

}  // namespace vantorel
