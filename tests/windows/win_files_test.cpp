// Files on Windows: metadata, final paths, renaming, deleting and the careful
// read of the ready file, with the system's own texts.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "backend/quoted_path.h"
#include "backend/ready_file.h"
#include "os/error.h"
#include "os/files.h"
#include "os/paths.h"
#include "support/files.h"

namespace sorn::os {
namespace {

using test::TempDir;
using test::write_file;

class WindowsFiles : public testing::Test {
 protected:
  TempDir dir;
  // The path is only named here; it exists only once a test writes it.
  fs::path file = dir.path() / "kavo-host-ready.txt";
};

TEST_F(WindowsFiles, MetadataGivesTheLengthOfFilesAndZeroForFolders) {
  write_file(file, std::string(1500, 'x'));
  EXPECT_EQ(metadata(file)->length, 1500u);
  // A folder's length is reported as 0, and failures come back as the system's error texts.
  EXPECT_EQ(metadata(dir.path())->length, 0u);
  EXPECT_EQ(metadata(dir.path() / "missing").error(), error_text(ERROR_FILE_NOT_FOUND));
  // A missing parent folder gives path-not-found rather than file-not-found.
  EXPECT_EQ(metadata(dir.path() / "no" / "such").error(), error_text(ERROR_PATH_NOT_FOUND));
}

TEST_F(WindowsFiles, EntryExists) {
  EXPECT_FALSE(entry_exists(file));
  write_file(file, "");
  EXPECT_TRUE(entry_exists(file));
  // entry_exists is true for folders as well as files.
  EXPECT_TRUE(entry_exists(dir.path()));
}

TEST_F(WindowsFiles, CanonicalPathIsTheExtendedLengthFinalPath) {
  write_file(file, "x");
  // Through "." and "..", and in other letter case: the final path is the
  // file's own.
  fs::path roundabout = dir.path() / "." / ".." / dir.path().filename() / "KAVO-HOST-READY.TXT";
  // canonical_path resolves "." and ".." and replaces the letter case with the name stored on
  // disk.
  auto canonical = canonical_path(roundabout);
  ASSERT_TRUE(canonical) << canonical.error();
  std::string text = path_text(*canonical);
  EXPECT_TRUE(text.starts_with("\\\\?\\")) << text;
  EXPECT_TRUE(text.ends_with("\\kavo-host-ready.txt")) << text;
  EXPECT_EQ(text.find("\\.\\"), std::string::npos) << text;
  // As the handshake writes it: every backslash doubled.
  EXPECT_TRUE(backend::quoted_path(*canonical).starts_with("\"\\\\\\\\?\\\\"));
  EXPECT_EQ(canonical_path(dir.path() / "missing").error(), error_text(ERROR_FILE_NOT_FOUND));
}

TEST_F(WindowsFiles, RenameReplacesAndRemoveDeletes) {
  write_file(dir.path() / "vcruntime140.dll.ship", "ship");
  write_file(dir.path() / "vcruntime140.dll", "old");
  // rename_replacing overwrites the existing target, and the source name is gone afterwards.
  ASSERT_TRUE(rename_replacing(dir.path() / "vcruntime140.dll.ship", dir.path() / "vcruntime140.dll"));
  EXPECT_EQ(test::read_file(dir.path() / "vcruntime140.dll"), "ship");
  EXPECT_FALSE(fs::exists(dir.path() / "vcruntime140.dll.ship"));
  EXPECT_EQ(rename_replacing(dir.path() / "missing", dir.path() / "x").error(),
            error_text(ERROR_FILE_NOT_FOUND));

  ASSERT_TRUE(remove_file(dir.path() / "vcruntime140.dll"));
  EXPECT_FALSE(fs::exists(dir.path() / "vcruntime140.dll"));
  // Removing the same file a second time fails with not-found, so a missing file is not treated as
  // success.
  EXPECT_EQ(remove_file(dir.path() / "vcruntime140.dll").error(), error_text(ERROR_FILE_NOT_FOUND));
}

TEST_F(WindowsFiles, MissingReadyFileGivesTheSystemText) {
  // For a missing file the system's text is passed through unchanged, and that text ends with the
  // code in parentheses.
  EXPECT_EQ(backend::read_ready_file(file).error(), error_text(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(error_text(ERROR_FILE_NOT_FOUND).ends_with(" (os error 2)"));
}

TEST_F(WindowsFiles, ReadRefusesAReparsePoint) {
  write_file(dir.path() / "target", "http://evil.test/");
  ::CreateSymbolicLinkW(file.c_str(), (dir.path() / "target").c_str(),
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    GTEST_SKIP() << "this system made no reparse point (Wine makes none; Windows needs the "
                    "privilege or developer mode)";
  }
  // The link itself is refused, even though its target is a regular file holding a URL.
  EXPECT_EQ(backend::read_ready_file(file).error(), "not a regular file");
}

TEST_F(WindowsFiles, ReadRefusesAFileOfAnotherUser) {
  const char* other = std::getenv("SORN_OTHER_OWNER_FILE");
  // The file owned by another user is made outside this test and named through
  // SORN_OTHER_OWNER_FILE.
  if (other == nullptr) GTEST_SKIP() << "needs the file that the test fixture makes";
  EXPECT_EQ(backend::read_ready_file(other).error(), "owned by another user");
}

TEST(WindowsPaths, ExecutableAndTemporaryFolder) {
  auto exe = executable_path();
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_EQ(exe->extension(), ".exe");
  // The test executable is expected to sit beside test_backend.exe.
  EXPECT_TRUE(fs::exists(exe->parent_path() / "test_backend.exe")) << path_text(*exe);

  fs::path temp = temp_dir();
  EXPECT_TRUE(temp.is_absolute()) << path_text(temp);
  EXPECT_TRUE(fs::is_directory(temp)) << path_text(temp);
  wchar_t expected[MAX_PATH + 1];
  // GetTempPathW returns the length without the terminating NUL, so temp_dir must equal that path
  // exactly, trailing backslash included.
  DWORD length = ::GetTempPathW(MAX_PATH + 1, expected);
  EXPECT_EQ(temp.native(), std::wstring(expected, length));
}

TEST(WindowsPaths, TextOfAPathIsUtf8WithUnpairedSurrogatesReplaced) {
  EXPECT_EQ(path_text(fs::path(L"C:\\B\u00fccher\\\u4e2d")), "C:\\B\u00fccher\\\u4e2d");
  // The lone high surrogate 0xD800 has no UTF-8 form and comes out as U+FFFD between "a" and "b".
  EXPECT_EQ(path_text(fs::path(std::wstring(L"C:\\a") + wchar_t(0xD800) + L"b")),
            "C:\\a\uFFFDb");
  EXPECT_EQ(backend::quoted_path(fs::path(L"C:\\Users\\me")), "\"C:\\\\Users\\\\me\"");
}

}  // namespace
}  // namespace sorn::os
