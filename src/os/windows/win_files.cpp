// Files on Windows. The careful read refuses what the POSIX form refuses, in
// Windows terms: a reparse point (a link or junction) or anything else that
// is not a plain file, and a file whose owner is not the current user.

#include "os/files.h"

#include <windows.h>
#include <aclapi.h>

#include <memory>
#include <vector>

#include "os/error.h"
#include "os/windows/win_handle.h"

namespace sorn::os {
namespace {

using win::UniqueHandle;

const char* const not_regular_file = "not a regular file";
const char* const owned_by_another_user = "owned by another user";

Error last_error() { return make_error(error_text(static_cast<int>(::GetLastError()))); }

std::string larger_than(std::uint64_t max_bytes) {
  if (max_bytes % 1024 == 0) return "larger than " + std::to_string(max_bytes / 1024) + " KiB";
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens an existing entry for its attributes only; folders too. A link is
// followed unless `own_entry` asks for the entry itself.
UniqueHandle open_entry(const fs::path& path, DWORD access, bool own_entry) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (own_entry ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return UniqueHandle(
      ::CreateFileW(path.c_str(), access, share_all, nullptr, OPEN_EXISTING, flags, nullptr));
}

bool is_plain_file(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                        FILE_ATTRIBUTE_DEVICE)) == 0;
}

// The SIDs that mark a file as the current user's: the token's user, and the
// owner that the token gives new files (an elevated administrator's files
// belong to the Administrators group).
class CurrentUser {
 public:
  CurrentUser() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return;
    UniqueHandle token(raw);
    user_ = token_information(token.get(), TokenUser);
    owner_ = token_information(token.get(), TokenOwner);
  }
  bool owns(PSID owner) const {
    if (!user_.empty() && ::EqualSid(owner, as<TOKEN_USER>(user_)->User.Sid)) return true;
    return !owner_.empty() && ::EqualSid(owner, as<TOKEN_OWNER>(owner_)->Owner);
  }

 private:
  static std::vector<unsigned char> token_information(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<unsigned char> info(size);
    if (size == 0 || !::GetTokenInformation(token, kind, info.data(), size, &size)) return {};
    return info;
  }
  template <class T>
  static const T* as(const std::vector<unsigned char>& info) {
    return reinterpret_cast<const T*>(info.data());
  }
  std::vector<unsigned char> user_, owner_;
};

// Whether the file open at `file` belongs to the current user; fails with the
// system's text when its owner cannot be read.
Result<bool> owned_by_current_user(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                  nullptr, nullptr, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return make_error(error_text(static_cast<int>(error)));
  std::unique_ptr<void, decltype(&::LocalFree)> held(descriptor, ::LocalFree);
  return CurrentUser().owns(owner);
}

}  // namespace

Result<Metadata> metadata(const fs::path& path) {
  UniqueHandle entry = open_entry(path, FILE_READ_ATTRIBUTES, false);
  if (!entry.valid()) return last_error();
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(entry.get(), &info)) return last_error();
  // Folders report 0 so that no folder ever passes a size test.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Metadata{0};
  return Metadata{(std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow};
}

bool entry_exists(const fs::path& path) {
  // GetFileAttributesW looks at the entry itself, never at a link's target.
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  // An entry held open without sharing still exists.
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

Result<fs::path> canonical_path(const fs::path& path) {
  UniqueHandle entry = open_entry(path, FILE_READ_ATTRIBUTES, false);
  if (!entry.valid()) return last_error();
  // The final path keeps its extended-length form ("\\?\C:\...").
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    DWORD length = ::GetFinalPathNameByHandleW(entry.get(), buffer.data(),
                                               static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
    if (length == 0) return last_error();
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer);
    }
    buffer.resize(length);  // the size needed, with its terminating NUL
  }
}

Result<void> rename_replacing(const fs::path& from, const fs::path& to) {
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return last_error();
  return {};
}

Result<void> remove_file(const fs::path& path) {
  if (!::DeleteFileW(path.c_str())) return last_error();
  return {};
}

Result<std::string> read_own_regular_file(const fs::path& path, std::uint64_t max_bytes) {
  // The entry is judged before it is opened for reading, so a file of another
  // user that this user may not read is named for what it is.
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  if (!is_plain_file(attributes)) return make_error(not_regular_file);
  {
    UniqueHandle entry = open_entry(path, READ_CONTROL, true);
    if (entry.valid()) {
      auto own = owned_by_current_user(entry.get());
      if (own && !*own) return make_error(owned_by_another_user);
    }
  }

  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | READ_CONTROL, share_all, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return last_error();
  // What was opened is checked again: the entry may have been swapped.
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file.get(), &info)) return last_error();
  if (!is_plain_file(info.dwFileAttributes) || ::GetFileType(file.get()) != FILE_TYPE_DISK) {
    return make_error(not_regular_file);
  }
  auto own = owned_by_current_user(file.get());
  if (!own) return make_error(own.error());
  if (!*own) return make_error(owned_by_another_user);

  std::string content;
  char buffer[4096];
  while (true) {
    DWORD count = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr)) return last_error();
    if (count == 0) return content;
    content.append(buffer, count);
    if (content.size() > max_bytes) return make_error(larger_than(max_bytes));
  }
}

}  // namespace sorn::os
