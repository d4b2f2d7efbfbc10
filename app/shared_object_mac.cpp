// macOS: a Mach-O file, thin or universal, is as long as its load commands say.
#include "app/shared_object.h"

#include <cstdint>

namespace vantorel {
namespace {

using shared_object::rangeFault;
using shared_object::readAt;

// Values of the Mach-O format itself (mach-o/loader.h and mach-o/fat.h), which its files
// carry: spelled out here so that this check needs no more of the SDK than the format.
constexpr std::uint32_t kMagic64 = 0xfeedfacf;   // a 64-bit Mach-O file, native order
constexpr std::uint32_t kFatMagic = 0xcafebabe;  // a universal file, big-endian
constexpr std::uint32_t kSegment64 = 0x19;       // LC_SEGMENT_64
constexpr std::uint64_t kHeaderSize = 32;        // mach_header_64
constexpr std::uint64_t kSegmentFileRange = 40;  // fileoff, then filesize, in a segment
constexpr std::uint64_t kFatArchSize = 20;       // fat_arch: five big-endian words

std::uint32_t bigEndian(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// One thin 64-bit image at `base` that must end by `end`: its load commands, and the file
// range of every segment that they name.
std::optional<std::string> imageFault(int fd, std::uint64_t base, std::uint64_t end) {
  std::uint32_t header[8] = {};
  if (!readAt(fd, header, sizeof header, base)) return "it is shorter than a Mach-O header";
  if (header[0] != kMagic64) return "it is not a 64-bit Mach-O file";
  const std::uint32_t commands = header[4];
  const std::uint32_t commandBytes = header[5];
  if (auto fault = rangeFault("load commands", base + kHeaderSize, commandBytes, end)) {
    return fault;
  }
  std::uint64_t at = base + kHeaderSize;
  for (std::uint32_t i = 0; i < commands; ++i) {
    std::uint32_t command[2] = {};
    if (!readAt(fd, command, sizeof command, at) || command[1] < sizeof command) {
      return "its load commands cannot be read";
    }
    if (command[0] == kSegment64) {
      std::uint64_t range[2] = {};
      if (!readAt(fd, range, sizeof range, at + kSegmentFileRange)) {
        return "its load commands cannot be read";
      }
      if (auto fault = rangeFault("segment " + std::to_string(i), base + range[0], range[1], end)) {
        return fault;
      }
    }
    at += command[1];
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> shared_object::formatFault(int fd, std::uint64_t size) {
  unsigned char magic[8] = {};
  if (!readAt(fd, magic, sizeof magic, 0)) return "it is shorter than a Mach-O header";
  if (bigEndian(magic) != kFatMagic) return imageFault(fd, 0, size);
  // A universal file: every architecture's image lies inside the file, and is whole.
  const std::uint32_t images = bigEndian(magic + 4);
  for (std::uint32_t i = 0; i < images; ++i) {
    unsigned char arch[kFatArchSize] = {};
    if (!readAt(fd, arch, sizeof arch, sizeof magic + i * kFatArchSize)) {
      return "its list of architectures cannot be read";
    }
    const std::uint64_t offset = bigEndian(arch + 8);
    const std::uint64_t length = bigEndian(arch + 12);
    if (auto fault = rangeFault("architecture " + std::to_string(i), offset, length, size)) {
      return fault;
    }
    if (auto fault = imageFault(fd, offset, offset + length)) return fault;
  }
  return std::nullopt;
}

}  // namespace vantorel
