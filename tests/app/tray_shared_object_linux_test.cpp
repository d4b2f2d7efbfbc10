// The check that a module is a whole ELF shared object, on real copies of the built module
// that are cut short or altered as a bad download or a full disk leaves them.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/shared_object.h"
#include "base/file_descriptor.h"
#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

using Header = Elf64_Ehdr;
static_assert(sizeof(void*) == 8, "the cases below are written for 64-bit ELF");

std::optional<std::string> faultOf(const std::filesystem::path& file) {
  const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(fd.valid()) << file;
  return sharedObjectFault(fd.get());
}

Header* header(std::string& bytes) { return reinterpret_cast<Header*>(bytes.data()); }

TEST(SharedObject, AWholeModulePassesAndEveryCutOrAlteredHeaderIsNamed) {
  const std::string real = test::readFile(VANTOREL_TRAY_MODULE_FILE);
  ASSERT_GT(real.size(), 200000u);
  const struct {
    const char* name;
    std::function<void(std::string&)> change;
    const char* fault;  // the start of the reason; nullptr: a whole shared object
  } cases[] = {
      {"the module as built", [](std::string&) {}, nullptr},
      {"the first 100,000 bytes", [](std::string& b) { b.resize(100000); },
       "it ends at byte 100000, but its section header table ends at byte "},
      {"all but its last byte", [](std::string& b) { b.pop_back(); }, "it ends at byte "},
      // Without section headers (as some strip tools leave a file) only the segments tell.
      {"cut short, without section headers",
       [](std::string& b) {
         header(b)->e_shoff = 0;
         header(b)->e_shnum = 0;
         b.resize(100000);
       },
       "it ends at byte 100000, but its segment "},
      {"program headers beyond the end", [](std::string& b) { header(b)->e_phoff = b.size() - 8; },
       "it ends at byte "},
      {"an empty file", [](std::string& b) { b.clear(); },
       "it is shorter than an ELF header (0 bytes)"},
      {"a text file", [](std::string& b) { b = std::string(100, 'x'); }, "it is not an ELF file"},
      {"a 32-bit ELF file", [](std::string& b) { header(b)->e_ident[EI_CLASS] = ELFCLASS32; },
       "it is not a 64-bit ELF file"},
      {"a relocatable object", [](std::string& b) { header(b)->e_type = ET_REL; },
       "it is an ELF file but no shared object"},
      {"no program headers", [](std::string& b) { header(b)->e_phnum = 0; },
       "its ELF header names no usable program headers"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    std::string bytes = real;
    c.change(bytes);
    test::writeFile(dir / "module.so", bytes);
    const auto fault = faultOf(dir / "module.so");
    if (!c.fault) {
      EXPECT_EQ(fault, std::nullopt) << c.name;
    } else {
      ASSERT_TRUE(fault.has_value()) << c.name;
      EXPECT_EQ(fault->rfind(c.fault, 0), 0u) << c.name << ": " << *fault;
    }
  }
}

TEST(SharedObject, AFolderIsNoSharedObject) {
  test::TempDir dir;
  const FileDescriptor fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(sharedObjectFault(fd.get()), "it is not a regular file");
}

}  // namespace
}  // namespace vantorel
