/*
 * Checks the helpers that turn the backend's ready file into an address for the main window. The
 * content cases run is_error_report and url_from_content on the same text. check_backend_url then
 * decides whether the extracted text may be used at all. find_url_line and split_lines are checked
 * directly at the line level. The ReadyFileRead fixture writes a file named ready_file_name into a
 * fresh temporary folder and checks what read_ready_file refuses: non-regular files, files of
 * other users, invalid UTF-8 and anything over ready_file_max_bytes.
 */
#include "backend/ready_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cctype>

#include "support/backend_fixtures.h"
#ifndef _WIN32
#include "support/forked_child.h"
#endif

namespace sorn::backend {
namespace {

using test::TempDir;
using test::write_file;

// Holds one ready-file text with the verdict expected from each function. url is compared only
// when error_report is false, so the error cases leave it empty.
struct ContentCase {
  const char* name;
  std::string content;
  bool error_report;
  std::string url;  // when not an error report
};

class ReadyFileContent : public testing::TestWithParam<ContentCase> {};

TEST_P(ReadyFileContent, ReportsErrorOrUrl) {
  const ContentCase& c = GetParam();
  EXPECT_EQ(is_error_report(c.content), c.error_report);
  // For an error report the address is never asked for, so url_from_content is only pinned down on
  // non-error text.
  if (!c.error_report) {
    EXPECT_EQ(url_from_content(c.content), c.url);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadyFileContent,
    testing::Values(
        ContentCase{"plain_url", "http://127.0.0.1:5001/\n", false, "http://127.0.0.1:5001/"},
        ContentCase{"url_on_second_line", "starting\nserving at http://localhost:5001/ \n", false,
                    "http://localhost:5001/"},
        ContentCase{"https_only", "  https://example.test/x  ", false, "https://example.test/x"},
        ContentCase{"https_before_http", "https://a.test/ then http://b.test/", false,
                    "http://b.test/"},
        ContentCase{"first_url_line_wins", "http://one.test/\nhttp://two.test/\n", false,
                    "http://one.test/"},
        ContentCase{"trailing_words_stay", "url: http://127.0.0.1:5001/ is ready  \n", false,
                    "http://127.0.0.1:5001/ is ready"},
        ContentCase{"crlf", "http://127.0.0.1:5001/\r\nnext\r\n", false, "http://127.0.0.1:5001/"},
        ContentCase{"unicode_white_space", "\u00A0\u3000http://x.test/\u2028\u0085", false,
                    "http://x.test/"},
        ContentCase{"no_marker_whole_text_trimmed", "\n  127.0.0.1:5001 \n\n", false,
                    "127.0.0.1:5001"},
        ContentCase{"empty", "", false, ""},
        ContentCase{"error_report", "ERROR: port in use\n", true, ""},
        ContentCase{"error_report_bare", "ERROR:", true, ""},
        ContentCase{"blank_before_error_is_no_report", " ERROR: at http://x.test/\n", false,
                    "http://x.test/"},
        ContentCase{"lower_case_error_is_no_report", "error: boom", false, "error: boom"},
        ContentCase{"byte_order_mark_before_error", "\xEF\xBB\xBF" "ERROR: x", false,
                    "\xEF\xBB\xBF" "ERROR: x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pairs a candidate address with whether check_backend_url should accept it.
struct BackendUrlCase {
  std::string url;
  bool accepted;
};

class BackendUrl : public testing::TestWithParam<BackendUrlCase> {};

// Only a web address may reach the main window: a javascript: address would
// run inside the app page, and text that is no address would leave the
// loading page waiting for ever.
TEST_P(BackendUrl, OnlyAbsoluteHttpOrHttps) {
  const BackendUrlCase& c = GetParam();
  auto checked = check_backend_url(c.url);
  if (c.accepted) {
    EXPECT_TRUE(checked) << checked.error();
  } else {
    // Every refusal uses one fixed message with the rejected text in double quotes, so the whole
    // error string is compared.
    EXPECT_EQ(checked.error(),
              "Backend reported an address that is not an http or https URL: \"" + c.url + "\"");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackendUrl,
    testing::Values(BackendUrlCase{"http://127.0.0.1:5001/", true},
                    BackendUrlCase{"https://example.test/x?y#z", true},
                    BackendUrlCase{"HTTP://LOCALHOST:5001", true},
                    // Words after the address on its line stay part of it.
                    BackendUrlCase{"http://127.0.0.1:5001/ is ready", true},
                    BackendUrlCase{"javascript:alert(1)", false},
                    BackendUrlCase{"hello world", false},
                    BackendUrlCase{"", false},
                    BackendUrlCase{"file:///etc/passwd", false},
                    BackendUrlCase{"http://", false},
                    BackendUrlCase{"https://exa mple.test/", false},
                    BackendUrlCase{"data:text/html,<script>alert(1)</script>", false},
                    BackendUrlCase{"ftp://127.0.0.1/", false},
                    BackendUrlCase{"127.0.0.1:5001", false},
                    // A scheme of its own, not a host and port.
                    BackendUrlCase{"localhost:5001", false},
                    BackendUrlCase{"/relative/path", false}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so each other character becomes
      // '_', and the index prefix keeps names distinct. For example, the empty address at index 6
      // is named "6_", and "javascript:alert(1)" at index 4 becomes "4_javascript_alert_1_".
      std::string name = std::to_string(info.index) + "_";
      for (char c : info.param.url) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(FindUrlLine, AnswersNothingWithoutMarker) {
  EXPECT_EQ(find_url_line(split_lines("a\nftp://b\nhttp:/c\n")), std::nullopt);
  EXPECT_EQ(find_url_line(split_lines("a\nx https://b \n")), "x https://b ");
}

// Only a carriage return directly before a line feed is dropped, and a lone one at the end stays.
// Empty lines between line feeds are kept, a final line feed adds no empty line, and empty input
// gives no lines.
TEST(SplitLines, DropsOnlyTheCarriageReturnBeforeALineFeed) {
  EXPECT_EQ(split_lines("a\r\nb\n\nc\r"), (std::vector<std::string_view>{"a", "b", "", "c\r"}));
  EXPECT_TRUE(split_lines("").empty());
}

// dir is declared before file, so the folder exists when file's initialiser asks for its path. The
// file itself is not created until a test writes it.
class ReadyFileRead : public testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path file = dir.path() / ready_file_name;
};

TEST_F(ReadyFileRead, ReadsTheWholeFile) {
  // The length 11 keeps the embedded NUL. The content must come back byte for byte, the "ERROR:"
  // start and the NUL included, with no parsing applied.
  write_file(file, std::string("ERROR: a\0b\n", 11));
  auto content = read_ready_file(file);
  ASSERT_TRUE(content) << content.error();
  EXPECT_EQ(*content, std::string("ERROR: a\0b\n", 11));
}

TEST_F(ReadyFileRead, RefusesInvalidUtf8) {
  // Bytes that are not valid UTF-8 are refused with this message rather than passed on.
  write_file(file, std::string("\xFF\xFEh\0t\0", 6));
  EXPECT_EQ(read_ready_file(file).error(), "stream did not contain valid UTF-8");
}

TEST_F(ReadyFileRead, RefusesAFolder) {
  std::filesystem::create_directory(file);
  EXPECT_EQ(read_ready_file(file).error(), "not a regular file");
}

// The bound is inclusive: exactly ready_file_max_bytes bytes are read, and one more is refused.
// Each case pads a short address with spaces up to its size.
TEST_F(ReadyFileRead, TakesUpTo64KiB) {
  struct Case {
    std::uint64_t size;
    bool read;
  };
  for (const Case& c : std::vector<Case>{{ready_file_max_bytes, true},
                                         {ready_file_max_bytes + 1, false}}) {
    std::string content = "http://x.test/";
    content.resize(c.size, ' ');
    write_file(file, content);
    auto read = read_ready_file(file);
    if (c.read) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(read->size(), c.size);
    } else {
      ASSERT_FALSE(read) << c.size << " bytes were read";
      EXPECT_EQ(read.error(), "larger than 64 KiB");
    }
  }
}

// Links, FIFOs, owners and the system's texts in their POSIX form; the Windows
// form has its own cases.
#ifndef _WIN32
TEST_F(ReadyFileRead, RefusesALinkEvenToAnOwnFile) {
  write_file(dir.path() / "target", "http://x.test/");
  // The link's target is a regular file of the same user, yet the link is refused, so the type
  // check looks at the link itself.
  std::filesystem::create_symlink(dir.path() / "target", file);
  EXPECT_EQ(read_ready_file(file).error(), "not a regular file");
}

TEST_F(ReadyFileRead, RefusesAFifoWithoutBlocking) {
  // Opening a FIFO for reading can block until a writer appears; this test finishing shows the
  // type is rejected without waiting for one.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(read_ready_file(file).error(), "not a regular file");
}

TEST_F(ReadyFileRead, RefusesAFileOfAnotherUser) {
  write_file(file, "http://evil.test/");
  // Changing the owner needs privilege, so without it the test is skipped rather than failed.
  if (::chown(file.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root to chown";
  EXPECT_EQ(read_ready_file(file).error(), "owned by another user");
}

// The common case on a shared temporary folder: another user's file that
// this user may not even open is named for its owner, not for the refusal.
TEST_F(ReadyFileRead, NamesTheOwnerOfAFileThisUserMayNotOpen) {
  // Root creates the file with mode 0600 in a folder open to all users with the sticky bit set. A
  // forked child then drops to an unprivileged user who cannot open the file, yet the error must
  // still name the owner.
  ASSERT_EQ(::geteuid(), 0u) << "tests run as root, to make a file of another user";
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all |
                                               std::filesystem::perms::sticky_bit);
  write_file(file, "http://evil.test/");  // root's, mode 0600

  // The read runs in a forked child, so giving up root leaves the test process unchanged; the
  // child's result comes back as text.
  std::string text = test::text_from_forked_child([&]() -> std::string {
    if (!test::become_unprivileged_user()) return "could not give up root";
    auto content = read_ready_file(file);
    return content ? "read: " + *content : content.error();
  });

  EXPECT_EQ(text, "owned by another user");
}

// A huge file is refused after its first 64 KiB or so, not read whole: with
// the address space bounded to 64 MiB more, reading 1 GiB would fail.
TEST_F(ReadyFileRead, StopsReadingAHugeFileEarly) {
  write_file(file, "http://x.test/");
  // The file grows to 1 << 30 bytes, 1 GiB, far beyond the 64 MiB the child may add to its address
  // space.
  std::filesystem::resize_file(file, std::uintmax_t{1} << 30);

  std::string text = test::text_from_forked_child([&]() -> std::string {
    // 64 << 20 is 64 MiB. If the limit cannot be set, the child says so and the comparison fails.
    if (!test::limit_address_space_growth(64 << 20)) return "could not limit the address space";
    auto content = read_ready_file(file);
    return content ? "read " + std::to_string(content->size()) + " bytes" : content.error();
  });

  EXPECT_EQ(text, "larger than 64 KiB");
}

TEST_F(ReadyFileRead, MissingFileGivesTheSystemText) {
  // The system's error text and number come through unchanged, in the form "text (os error N)".
  EXPECT_EQ(read_ready_file(file).error(), "No such file or directory (os error 2)");
}
#endif

}  // namespace
}  // namespace sorn::backend
