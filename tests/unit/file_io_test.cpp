// Reading and writing files for page commands, on POSIX and on Windows
// alike: bounded reads, the write and open options, regular files only, no
// final link followed, and writes from several threads through one open
// file.

#include "os/file_io.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/error.h"
#include "support/files.h"

#ifdef _WIN32
#include <windows.h>

#include "os/windows/win_handle.h"
#else
#include <sys/stat.h>

#include <cerrno>
#endif

namespace sorn::os {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

// Copies each char into one byte, so '\0' and high bytes survive; reads are compared against this,
// and writes are fed from it.
std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The not-found text comes from the same error_text the code under test uses, so expectations
// follow each platform's own wording.
std::string missing_file_text() {
#ifdef _WIN32
  return error_text(ERROR_FILE_NOT_FOUND);
#else
  return error_text(ENOENT);
#endif
}

// Makes a link at `link` to `target`; false where the system makes none
// (Windows without the privilege or developer mode, and Wine).
bool make_file_link(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
  ::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // The result of CreateSymbolicLinkW is not checked; success is judged by the entry now being a
  // reparse point, so an ordinary file left at that path does not count as a link.
  DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
  // The error_code overload reports failure here instead of throwing, so a system that cannot make
  // links yields false.
  std::error_code error;
  fs::create_symlink(target, link, error);
  return !error;
#endif
}

// Every way in that could touch an entry: a read, a write that creates and
// truncates, and an open for writing that does the same.
void expect_every_way_refused(const fs::path& path) {
  // Every way in must fail with this one message, whatever kind of entry is at the path; each
  // check streams the path so a failure names the entry.
  const auto no_file = "not a regular file";
  EXPECT_EQ(read_regular_file(path, 1024).error(), no_file) << path;
  // Both write modes set create, the option that would make a new entry if the path were followed;
  // truncating and appending are tried separately.
  EXPECT_EQ(write_regular_file(path, bytes_of("x"), {.append = false, .create = true}).error(),
            no_file)
      << path;
  EXPECT_EQ(write_regular_file(path, bytes_of("x"), {.append = true, .create = true}).error(),
            no_file)
      << path;
  // Write, truncate and create together is the most damaging set of options; ASSERT_FALSE returns
  // only from this helper, so the calling test goes on to its own checks.
  auto opened = OpenFile::open(path, {.write = true, .truncate = true, .create = true});
  ASSERT_FALSE(opened) << path;
  EXPECT_EQ(opened.error(), no_file) << path;
}

// Each test gets a fresh temporary directory; dir is declared before file, so it is built first
// and file's initializer can use dir.path(). The file itself is not created here.
class FileIoTest : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path file = dir.path() / "notes.txt";
};

TEST_F(FileIoTest, ReadsTheWholeFileUpToTheBound) {
  constexpr std::uint64_t mib = 1024 * 1024;
  constexpr std::uint64_t chunk = 65536;  // the size of one read
  // A null error means the whole content must come back. The message gives the bound in bytes for
  // 3 and 65536, but as "1 MiB" for 1048576. Each bound that fails is one byte short, e.g. 65537
  // bytes against a bound of 65536, exactly one read.
  struct Case {
    std::uint64_t size;
    std::uint64_t max_bytes;
    const char* error;  // nullptr: the content is read
  } cases[] = {
      {0, 0, nullptr},
      {3, 3, nullptr},
      {4, 3, "larger than 3 bytes"},
      {2 * chunk, 2 * chunk, nullptr},
      {chunk + 1, chunk, "larger than 65536 bytes"},
      {mib + 1, mib, "larger than 1 MiB"},
      {3 * mib + 5, 16 * mib, nullptr},
  };
  for (const auto& c : cases) {
    std::string content(c.size, '\0');
    // Byte i is i*7 mod 251 (i=37 gives 8). The pattern repeats every 251 bytes, which does not
    // divide 65536, so a chunk placed at the wrong offset shows up as a mismatch; zero bytes are
    // included.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
    write_file(file, content);
    auto read = read_regular_file(file, c.max_bytes);
    if (c.error) {
      ASSERT_FALSE(read) << c.size;
      EXPECT_EQ(read.error(), c.error);
    } else {
      ASSERT_TRUE(read) << c.size << ": " << read.error();
      EXPECT_EQ(*read, bytes_of(content)) << c.size;
    }
  }
  // A missing path must give the system's not-found text, not "not a regular file", so absence is
  // told apart from a wrong kind of entry.
  EXPECT_EQ(read_regular_file(dir.path() / "absent", 1024).error(), missing_file_text());
}

TEST_F(FileIoTest, WritesTruncateOrAppendAndCreateOnlyWhenAsked) {
  // No before means no file exists; no after means the write must fail as for a missing file.
  // "older and longer" becomes "new" even without create, so create only matters when the file is
  // missing; appending to "old " gives "old new".
  struct Case {
    std::optional<std::string> before;  // nothing: no file
    WriteOptions options;
    std::optional<std::string> after;  // nothing: the write fails for a missing file
  } cases[] = {
      {std::nullopt, {.append = false, .create = true}, "new"},
      {"older and longer", {.append = false, .create = true}, "new"},
      {"older and longer", {.append = false, .create = false}, "new"},
      {"old ", {.append = true, .create = true}, "old new"},
      {std::nullopt, {.append = true, .create = true}, "new"},
      {std::nullopt, {.append = false, .create = false}, std::nullopt},
      {std::nullopt, {.append = true, .create = false}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case starts from a known state; fs::remove returns false without throwing when the file
    // is already gone.
    fs::remove(file);
    if (c.before) write_file(file, *c.before);
    auto written = write_regular_file(file, bytes_of("new"), c.options);
    std::string label = c.before.value_or("(none)") + (c.options.append ? " append" : "") +
                        (c.options.create ? " create" : "");
    if (c.after) {
      ASSERT_TRUE(written) << label << ": " << written.error();
      EXPECT_EQ(read_file(file), *c.after) << label;
    } else {
      EXPECT_EQ(written.error(), missing_file_text()) << label;
      // A refused write must not leave an empty file behind.
      EXPECT_FALSE(fs::exists(file)) << label;
    }
  }
}

TEST_F(FileIoTest, OpenFileWritesAtItsPositionOrAtTheEnd) {
  struct Case {
    std::optional<std::string> before;
    OpenOptions options;
    std::vector<std::string> writes;
    // The writes go in order through one handle. With "abcdef" and plain write, "XY" lands at 0
    // and "Z" at 2, giving "XYZdef"; truncate leaves "XYZ"; append keeps "abc" and adds after it.
    std::optional<std::string> after;  // nothing: the open fails for a missing file
  } cases[] = {
      {"abcdef", {.write = true}, {"XY", "Z"}, "XYZdef"},
      {"abcdef", {.write = true, .create = true}, {"XY", "Z"}, "XYZdef"},
      {"abcdef", {.read = true, .write = true}, {"XY", "Z"}, "XYZdef"},
      {"abcdef", {.write = true, .truncate = true}, {"XY", "Z"}, "XYZ"},
      {"abc", {.append = true}, {"XY", "Z"}, "abcXYZ"},
      {"abc", {.read = true, .append = true}, {"XY", "Z"}, "abcXYZ"},
      {"abc", {.append = true, .truncate = true}, {"XY", "Z"}, "XYZ"},
      {std::nullopt, {.write = true, .create = true}, {"XY", "Z"}, "XYZ"},
      {std::nullopt, {.append = true, .create = true}, {"XY", "Z"}, "XYZ"},
      // Without a write nothing is truncated or created.
      {"abcdef", {.read = true, .truncate = true}, {}, "abcdef"},
      {std::nullopt, {.read = true, .create = true}, {}, std::nullopt},
      {std::nullopt, {.write = true}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    fs::remove(file);
    if (c.before) write_file(file, *c.before);
    std::string label = c.before.value_or("(none)") + (c.options.read ? " read" : "") +
                        (c.options.write ? " write" : "") + (c.options.append ? " append" : "") +
                        (c.options.truncate ? " truncate" : "") +
                        (c.options.create ? " create" : "");
    {
      // The handle lives in this inner block, so it is closed before the content is read back
      // below.
      auto opened = OpenFile::open(file, c.options);
      if (!c.after) {
        EXPECT_EQ(opened.error(), missing_file_text()) << label;
        EXPECT_FALSE(fs::exists(file)) << label;
        // A failed open leaves no file, so there is nothing to read back.
        continue;
      }
      ASSERT_TRUE(opened) << label << ": " << opened.error();
      for (const auto& text : c.writes) {
        auto written = opened->write(bytes_of(text));
        ASSERT_TRUE(written) << label << ": " << written.error();
        // Each write must report its whole length: no short writes.
        EXPECT_EQ(*written, text.size()) << label;
      }
    }
    EXPECT_EQ(read_file(file), *c.after) << label;
  }
}

TEST_F(FileIoTest, AMovedOpenFileKeepsWritingToItsFile) {
  const fs::path other = dir.path() / "other.txt";
  auto first = OpenFile::open(file, {.write = true, .create = true});
  auto second = OpenFile::open(other, {.write = true, .create = true});
  ASSERT_TRUE(first && second);
  {
    OpenFile moved(std::move(*first));
    ASSERT_TRUE(moved.write(bytes_of("one")));
    // Move-assignment replaces the file that moved writes to, while it still holds notes.txt;
    // afterwards "two" must reach other.txt and notes.txt must stay "one".
    moved = std::move(*second);
    ASSERT_TRUE(moved.write(bytes_of("two")));
  }
  EXPECT_EQ(read_file(file), "one");
  EXPECT_EQ(read_file(other), "two");
}

TEST_F(FileIoTest, WritesFromSeveralThreadsAllLandWhole) {
  constexpr int threads = 8;
  constexpr int records_per_thread = 200;
  constexpr std::size_t record_size = 32;
  // Each record is padded with dots to 31 characters plus a newline, so it is exactly 32 bytes.
  // "thread 3 record 17" has 18 characters and gets 13 dots; the longest, "thread 7 record 199",
  // still fits.
  auto record = [](int thread, int number) {
    std::string text = "thread " + std::to_string(thread) + " record " + std::to_string(number);
    text.resize(record_size - 1, '.');
    return text + "\n";
  };
  // With append each write goes to the end; without it the threads share one file position. Both
  // must keep records whole.
  for (bool append : {true, false}) {
    fs::remove(file);
    // In the append case write is false, since append alone opens for writing.
    auto opened = OpenFile::open(file, {.write = !append, .append = append, .create = true});
    ASSERT_TRUE(opened) << opened.error();
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
      // Every thread shares opened by reference; t is copied, so each thread keeps its own number.
      writers.emplace_back([&, t] {
        for (int n = 0; n < records_per_thread; ++n) {
          auto written = opened->write(bytes_of(record(t, n)));
          EXPECT_TRUE(written) << written.error();
        }
      });
    }
    for (auto& writer : writers) writer.join();

    // Every record once, each in a slot of its own: none torn, none lost.
    std::string content = read_file(file);
    // 8 threads × 200 records × 32 bytes = 51200 bytes; a lost or short write makes the file
    // smaller.
    ASSERT_EQ(content.size(), threads * records_per_thread * record_size) << append;
    std::map<std::string, int> seen;
    // The file is cut at every 32-byte boundary. A torn or interleaved record gives a slot that
    // matches no record, leaving some expected record at 0; a duplicate raises a count to 2.
    for (std::size_t at = 0; at < content.size(); at += record_size) {
      ++seen[content.substr(at, record_size)];
    }
    for (int t = 0; t < threads; ++t) {
      for (int n = 0; n < records_per_thread; ++n) {
        EXPECT_EQ(seen[record(t, n)], 1) << record(t, n) << (append ? " appended" : "");
      }
    }
  }
}

TEST_F(FileIoTest, OnlyRegularFilesAreReadOrWritten) {
  fs::create_directory(dir.path() / "folder");
  expect_every_way_refused(dir.path() / "folder");
  // None of the attempts may leave an entry inside the folder.
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));

#ifdef _WIN32
  expect_every_way_refused("NUL");
  // A pipe whose server waits for clients: opening it connects at once, and
  // then is refused. Each way in takes one instance of the pipe.
  const std::wstring pipe = L"\\\\.\\pipe\\sorn-file-io-test-" +
                            std::to_wstring(::GetCurrentProcessId());
  // Four instances, one for each attempt expect_every_way_refused makes: a read, two writes and an
  // open.
  std::vector<win::UniqueHandle> servers;
  for (int i = 0; i < 4; ++i) {
    servers.emplace_back(::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                            PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(servers.back().valid()) << error_text(static_cast<int>(::GetLastError()));
  }
  expect_every_way_refused(pipe);
#else
  // A character device, not a regular file.
  expect_every_way_refused("/dev/null");
  // A FIFO with no one at the other end: neither way in may block on it.
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  expect_every_way_refused(fifo);
#endif
}

TEST_F(FileIoTest, AFinalLinkIsNeverFollowed) {
  const fs::path target = dir.path() / "target.txt";
  write_file(target, "kept");
  const fs::path link = dir.path() / "link";
  const fs::path dangling = dir.path() / "dangling";
  // Both links must exist before any check; dangling points at "created", which does not exist.
  if (!make_file_link(target, link) || !make_file_link(dir.path() / "created", dangling)) {
    GTEST_SKIP() << "this system made no link (Wine makes none; Windows needs the privilege or "
                    "developer mode)";
  }
  expect_every_way_refused(link);
  // The target's content is unchanged, so no write went through the link.
  EXPECT_EQ(read_file(target), "kept");
  // Nothing is made where a dangling link points.
  expect_every_way_refused(dangling);
  EXPECT_FALSE(fs::exists(dir.path() / "created"));
}

}  // namespace
}  // namespace sorn::os
