// The built Windows program: its resources, read back through Windows' own
// resource functions, its subsystem, and what it does when started without
// a web view.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "os/process.h"
#include "support/files.h"
#include "support/stderr_capture.h"
#include "windows_fixtures.h"

namespace sorn {
namespace {

namespace fs = std::filesystem;

// The built program is looked for beside the test executable, under the name given by
// SORN_PROGRAM.
fs::path program() { return os::executable_path()->parent_path() / SORN_PROGRAM; }

std::string source_file(const std::string& relative) {
  // The file is read in binary mode so the bytes compare exactly. A file that cannot be opened
  // gives an empty string.
  std::ifstream in(std::string(SORN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The program loaded as data: its resources can be read, nothing of it runs.
class ProgramResources : public testing::Test {
 protected:
  void SetUp() override {
    // Loaded as a data file and image resource, so none of its code runs. TearDown frees it only
    // if the load succeeded, since a failed ASSERT in SetUp leaves module null.
    module = ::LoadLibraryExW(program().c_str(), nullptr,
                              LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "cannot load " << os::path_text(program());
  }
  void TearDown() override {
    if (module != nullptr) ::FreeLibrary(module);
  }

  // Returns the raw bytes of the named resource, or an empty string when there is none.
  // LockResource points into the loaded image, so the bytes are copied out before FreeLibrary.
  std::string resource(LPCWSTR type, LPCWSTR name) {
    HRSRC found = ::FindResourceW(module, name, type);
    if (found == nullptr) return {};
    auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    return std::string(bytes, ::SizeofResource(module, found));
  }

  HMODULE module = nullptr;
};

#pragma pack(push, 2)
// Packing 2 keeps this header at 6 bytes and each entry at 14 (4 bytes, 2 words, a dword, a word).
// Default alignment would pad an entry to 16 and misread every entry after the first.
struct IconGroupHeader {
  WORD reserved, type, count;
};
struct IconGroupEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  // id names the RT_ICON resource that holds this entry's image.
  WORD id;
};
#pragma pack(pop)

TEST_F(ProgramResources, IconGroupHoldsTheSixSizesAsThePngFiles) {
  std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
  ASSERT_GE(group.size(), sizeof(IconGroupHeader));
  IconGroupHeader header;
  std::memcpy(&header, group.data(), sizeof header);
  ASSERT_EQ(header.type, 1);
  // The group must be exactly the header plus count entries, with nothing after them.
  ASSERT_EQ(group.size(), sizeof header + header.count * sizeof(IconGroupEntry));

  std::vector<int> sizes;
  for (WORD i = 0; i < header.count; ++i) {
    IconGroupEntry entry;
    std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
    // A width byte of 0 stands for 256.
    int size = entry.width == 0 ? 256 : entry.width;
    sizes.push_back(size);
    std::string image = resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
    // Stored as PNG: the very bytes of icons/NxN.png.
    EXPECT_TRUE(image.starts_with("\x89PNG\r\n\x1a\n")) << size;
    std::string name = std::to_string(size) + "x" + std::to_string(size) + ".png";
    EXPECT_EQ(image, source_file("icons/" + name)) << name;
  }
  // Besides the set of sizes, this also checks the order in which they are stored.
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

TEST_F(ProgramResources, VersionBlock) {
  std::string block = resource(RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO));
  ASSERT_FALSE(block.empty());
  std::vector<char> copy(block.begin(), block.end());  // VerQueryValueW may write into it

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(copy.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);  // 1.1
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);  // .0.0
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);

  std::map<std::wstring, std::wstring> strings;
  for (const wchar_t* name :
       {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName", L"ProductVersion"}) {
    wchar_t* value = nullptr;
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    // A name that cannot be found in this string table is left out of the map, so the comparison
    // also catches missing entries.
    if (::VerQueryValueW(copy.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) {
      strings[name] = value;
    }
  }
  EXPECT_EQ(strings, (std::map<std::wstring, std::wstring>{{L"CompanyName", L"sorn"},
                                                           {L"FileDescription", L"Sorn"},
                                                           {L"FileVersion", L"1.1.0"},
                                                           {L"ProductName", L"Sorn"},
                                                           {L"ProductVersion", L"1.1.0"}}));
}

TEST_F(ProgramResources, OneManifestThatAsksForCommonControls6) {
  int manifests = 0;
  ::EnumResourceNamesW(
      module, RT_MANIFEST,
      [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) -> BOOL {
        // The LONG_PTR carries the address of manifests. A lambda without captures converts to the
        // function pointer the API takes.
        ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&manifests));
  EXPECT_EQ(manifests, 1);

  std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  auto identity = manifest.find("name=\"Microsoft.Windows.Common-Controls\"");
  ASSERT_NE(identity, std::string::npos) << manifest;
  // The element is cut from the '<' before the identity to the next "/>". Version and
  // publicKeyToken must therefore be attributes of that same element.
  auto element_start = manifest.rfind('<', identity);
  auto element_end = manifest.find("/>", identity);
  std::string element = manifest.substr(element_start, element_end - element_start);
  EXPECT_NE(element.find("version=\"6.0.0.0\""), std::string::npos) << element;
  EXPECT_NE(element.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos) << element;
}

TEST(Program, UsesTheWindowSubsystem) {
  std::string image = test::read_file(program());
  ASSERT_GT(image.size(), sizeof(IMAGE_DOS_HEADER));
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, image.data(), sizeof dos);
  // e_lfanew gives the offset of the NT headers, checked to lie inside the file before copying.
  // The machine check confirms that the 64-bit layout was the right one to read.
  ASSERT_LE(static_cast<std::size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64), image.size());
  IMAGE_NT_HEADERS64 nt;
  std::memcpy(&nt, image.data() + dos.e_lfanew, sizeof nt);
  EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// Everything up to the shell runs: the context is built on its thread, and
// the missing web view ends the program as any failed shell run does.
TEST(Program, EndsWithTheShellsFatalMessageAndExitCode101) {
  test::StderrCapture stderr_capture;  // the program inherits it as its standard error
  auto started = os::spawn(os::Command{os::path_text(program()), {}, {}, {}});
  ASSERT_TRUE(std::holds_alternative<os::ChildProcess>(started));
  auto child = std::get<os::ChildProcess>(started);
  // Waits up to 60000 for the exit. Code 101 and exactly one line on standard error are expected.
  auto code = test::exit_code(child, 60000);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 101u);
  EXPECT_EQ(stderr_capture.text(),
            "error while running application: this build of Sorn has no web view (WebView2)\n");
}

}  // namespace
}  // namespace sorn
