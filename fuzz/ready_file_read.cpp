// The ready-file read on a file written from the input: it answers the
// file's bytes exactly when they are valid UTF-8 within the size bound.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "backend/ready_file.h"
#include "fuzz_check.h"
#include "os/utf8.h"

namespace {

using sorn::fuzz::require;
namespace fs = std::filesystem;

// One scratch folder for the whole run, removed at its end.
struct ScratchDir {
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "sorn-fuzz-ready-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder is made");
    path = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// A first byte from 0xf0 up puts the file's size at the bound: the rest of
// the input follows a run of bytes that ends 8 bytes before the bound plus
// the first byte's low four bits. Any other input is the file as it is.
std::string file_content(std::string_view input) {
  if (input.empty() || static_cast<unsigned char>(input[0]) < 0xf0) return std::string(input);
  const std::size_t run = sorn::backend::ready_file_max_bytes - 8 + (input[0] & 0x0f);
  return std::string(run, 'x') + std::string(input.substr(1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchDir scratch;
  const std::string content = file_content({reinterpret_cast<const char*>(data), size});
  const fs::path file = scratch.path / sorn::backend::ready_file_name;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    require(static_cast<bool>(out.flush()), "the ready file is written");
  }

  auto read = sorn::backend::read_ready_file(file);
  const bool fits = content.size() <= sorn::backend::ready_file_max_bytes;
  if (read) {
    require(fits, "a file over the bound is refused");
    require(*read == content, "the read answers the file's bytes");
    require(sorn::os::is_valid_utf8(*read), "the read answers UTF-8 only");
  } else {
    require(!fits || !sorn::os::is_valid_utf8(content), "a valid file within the bound is read");
  }
  return 0;
}
