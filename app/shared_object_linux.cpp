// ELF systems: the ELF header, the program headers and the section header table it names.
#include "app/shared_object.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vantorel {
namespace {

using shared_object::rangeFault;
using shared_object::readAt;

constexpr bool kIs64 = sizeof(void*) == 8;
using Header = std::conditional_t<kIs64, Elf64_Ehdr, Elf32_Ehdr>;
using ProgramHeader = std::conditional_t<kIs64, Elf64_Phdr, Elf32_Phdr>;
using SectionHeader = std::conditional_t<kIs64, Elf64_Shdr, Elf32_Shdr>;

std::optional<std::string> headerFault(const Header& header) {
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "it is not an ELF file";
  if (header.e_ident[EI_CLASS] != (kIs64 ? ELFCLASS64 : ELFCLASS32)) {
    return std::string("it is not a ") + (kIs64 ? "64" : "32") + "-bit ELF file";
  }
  if (header.e_type != ET_DYN) return "it is an ELF file but no shared object";
  if (header.e_phnum == 0 || header.e_phentsize != sizeof(ProgramHeader)) {
    return "its ELF header names no usable program headers";
  }
  if (header.e_shnum != 0 && header.e_shentsize != sizeof(SectionHeader)) {
    return "its ELF header names section headers of the wrong size";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> shared_object::formatFault(int fd, std::uint64_t size) {
  Header header{};
  if (!readAt(fd, &header, sizeof header, 0)) {
    return "it is shorter than an ELF header (" + std::to_string(size) + " bytes)";
  }
  if (auto fault = headerFault(header)) return fault;
  const std::uint64_t programHeaders = std::uint64_t{header.e_phnum} * sizeof(ProgramHeader);
  if (auto fault = rangeFault("program header table", header.e_phoff, programHeaders, size)) {
    return fault;
  }
  const std::uint64_t sections = std::uint64_t{header.e_shnum} * sizeof(SectionHeader);
  if (auto fault = rangeFault("section header table", header.e_shoff, sections, size)) {
    return fault;
  }
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    ProgramHeader segment{};
    if (!readAt(fd, &segment, sizeof segment, header.e_phoff + i * sizeof segment)) {
      return "its program headers cannot be read";
    }
    const auto what = "segment " + std::to_string(i);
    if (auto fault = rangeFault(what, segment.p_offset, segment.p_filesz, size)) {
      return fault;
    }
  }
  return std::nullopt;
}

}  // namespace vantorel
