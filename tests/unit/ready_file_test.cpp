#include "backend/ready_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/backend_fixtures.h"

namespace sorn::backend {
namespace {

using test::TempDir;
using test::write_file;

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

TEST(FindUrlLine, AnswersNothingWithoutMarker) {
  EXPECT_EQ(find_url_line(split_lines("a\nftp://b\nhttp:/c\n")), std::nullopt);
  EXPECT_EQ(find_url_line(split_lines("a\nx https://b \n")), "x https://b ");
}

TEST(SplitLines, DropsOnlyTheCarriageReturnBeforeALineFeed) {
  EXPECT_EQ(split_lines("a\r\nb\n\nc\r"), (std::vector<std::string_view>{"a", "b", "", "c\r"}));
  EXPECT_TRUE(split_lines("").empty());
}

class ReadyFileRead : public testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path file = dir.path() / ready_file_name;
};

TEST_F(ReadyFileRead, ReadsTheWholeFile) {
  write_file(file, std::string("ERROR: a\0b\n", 11));
  auto content = read_ready_file(file);
  ASSERT_TRUE(content) << content.error();
  EXPECT_EQ(*content, std::string("ERROR: a\0b\n", 11));
}

TEST_F(ReadyFileRead, RefusesInvalidUtf8) {
  write_file(file, std::string("\xFF\xFEh\0t\0", 6));
  EXPECT_EQ(read_ready_file(file).error(), "stream did not contain valid UTF-8");
}

TEST_F(ReadyFileRead, RefusesAFolder) {
  std::filesystem::create_directory(file);
  EXPECT_EQ(read_ready_file(file).error(), "not a regular file");
}

// Links, FIFOs, owners and the system's texts in their POSIX form; the Windows
// form has its own cases.
#ifndef _WIN32
TEST_F(ReadyFileRead, RefusesALinkEvenToAnOwnFile) {
  write_file(dir.path() / "target", "http://x.test/");
  std::filesystem::create_symlink(dir.path() / "target", file);
  EXPECT_EQ(read_ready_file(file).error(), "not a regular file");
}

TEST_F(ReadyFileRead, RefusesAFifoWithoutBlocking) {
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(read_ready_file(file).error(), "not a regular file");
}

TEST_F(ReadyFileRead, RefusesAFileOfAnotherUser) {
  write_file(file, "http://evil.test/");
  if (::chown(file.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root to chown";
  EXPECT_EQ(read_ready_file(file).error(), "owned by another user");
}

TEST_F(ReadyFileRead, MissingFileGivesTheSystemText) {
  EXPECT_EQ(read_ready_file(file).error(), "No such file or directory (os error 2)");
}
#endif

}  // namespace
}  // namespace sorn::backend
