// Reading and writing files for page commands on Windows. What the POSIX
// form refuses is refused in Windows terms: a folder, a device or pipe, and
// a reparse point (a link or junction) as the final component, which is
// opened as itself and never followed. Handles are made without security
// attributes, so no child process inherits one.

#include "os/file_io.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "os/error.h"
#include "os/file_io_texts.h"
#include "os/windows/win_handle.h"

namespace sorn::os {
namespace {

using file_io_texts::larger_than;
using file_io_texts::not_regular_file;
using win::UniqueHandle;

// Like a POSIX descriptor, an open file neither locks others out nor stops
// a rename or delete.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Error system_error(DWORD code) { return make_error(error_text(static_cast<int>(code))); }
Error last_error() { return system_error(::GetLastError()); }

// The access an open asks for. With FILE_APPEND_DATA but no FILE_WRITE_DATA
// every write goes to the end of the file, as with O_APPEND.
DWORD access_for(bool read, bool write, bool append) {
  DWORD access = read ? GENERIC_READ : 0;
  if (append) {
    access |= FILE_APPEND_DATA;
  } else if (write) {
    access |= GENERIC_WRITE;
  }
  return access;
}

// Opens `path` without following a final reparse point and keeps the handle
// only for a plain file on disk. Without FILE_FLAG_OVERLAPPED the handle is
// synchronous: Windows runs its calls one at a time, so threads that write
// through it at once neither tear a write nor lose the position.
Result<UniqueHandle> open_regular(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  UniqueHandle file(::CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                  share_all, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) {
    DWORD error = ::GetLastError();
    // A folder cannot be opened as a file and fails as access denied; it is
    // named for what it is instead.
    if (error == ERROR_ACCESS_DENIED) {
      DWORD attributes = ::GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return make_error(not_regular_file);
      }
    }
    return system_error(error);
  }
  // Devices and pipes are not files on disk; asked first, since they may not
  // answer the question of attributes.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return make_error(not_regular_file);
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file.get(), &info)) return last_error();
  if (info.dwFileAttributes &
      (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
    return make_error(not_regular_file);
  }
  return file;
}

// Cuts the file open at `file` to nothing. An appending handle has no right
// to set the length, so a second handle to the same open file does it.
Result<void> truncate(HANDLE file, bool appends) {
  UniqueHandle writer;
  if (appends) {
    writer = UniqueHandle(::ReOpenFile(file, GENERIC_WRITE, share_all, 0));
    if (!writer.valid()) return last_error();
    file = writer.get();
  }
  FILE_END_OF_FILE_INFO end{};
  if (!::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) return last_error();
  return {};
}

Result<void> write_all(HANDLE file, std::span<const std::uint8_t> bytes) {
  // One call takes at most what a DWORD counts.
  constexpr std::size_t max_chunk = 1u << 30;
  while (!bytes.empty()) {
    DWORD count = 0;
    DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), max_chunk));
    if (!::WriteFile(file, bytes.data(), chunk, &count, nullptr)) return last_error();
    bytes = bytes.subspan(count);
  }
  return {};
}

HANDLE handle_of(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                    std::uint64_t max_bytes) {
  auto file = open_regular(path, GENERIC_READ, OPEN_EXISTING);
  if (!file) return make_error(file.error());
  std::vector<std::uint8_t> content;
  std::uint8_t buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!::ReadFile(file->get(), buffer, sizeof buffer, &count, nullptr)) return last_error();
    if (count == 0) return content;
    if (content.size() + count > max_bytes) return make_error(larger_than(max_bytes));
    content.insert(content.end(), buffer, buffer + count);
  }
}

Result<void> write_regular_file(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes, const WriteOptions& options) {
  auto file = open_regular(path, access_for(false, true, options.append),
                           options.create ? OPEN_ALWAYS : OPEN_EXISTING);
  if (!file) return make_error(file.error());
  // Truncated only once it is known to be a regular file.
  if (!options.append) {
    if (auto cut = truncate(file->get(), false); !cut) return make_error(cut.error());
  }
  return write_all(file->get(), bytes);
}

Result<OpenFile> OpenFile::open(const std::filesystem::path& path, const OpenOptions& options) {
  bool writes = options.write || options.append;
  auto file = open_regular(path, access_for(options.read || !writes, options.write, options.append),
                           options.create && writes ? OPEN_ALWAYS : OPEN_EXISTING);
  if (!file) return make_error(file.error());
  if (options.truncate && writes) {
    if (auto cut = truncate(file->get(), options.append); !cut) return make_error(cut.error());
  }
  return OpenFile(reinterpret_cast<std::intptr_t>(file->release()));
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : native_(std::exchange(other.native_, -1)), writing_(std::move(other.writing_)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  std::swap(native_, other.native_);
  std::swap(writing_, other.writing_);
  return *this;
}

OpenFile::~OpenFile() {
  if (native_ != -1) ::CloseHandle(handle_of(native_));
}

Result<std::size_t> OpenFile::write(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(*writing_);
  auto written = write_all(handle_of(native_), bytes);
  if (!written) return make_error(written.error());
  return bytes.size();
}

}  // namespace sorn::os
