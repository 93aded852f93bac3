// select_file with the real GTK file dialog: the app page's call shows a
// dialog attached to no window with exactly the page's filters, and answers
// the file the user types in, or null when the user cancels.

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/window/harness/file_dialog_keys.h"
#include "tests/window/harness/window_test.h"

namespace sorn::window_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Bounds both the wait for the dialog to appear and the wait for the page's answer.
constexpr auto page_timeout = 40s;

// Parses whatever follows the first occurrence of prefix. For example, "PROBE-DIALOG
// {\"title\":\"\"}" gives {"title":""}.
nlohmann::json json_after(const StderrLine& line, const std::string& prefix) {
  return nlohmann::json::parse(line.text.substr(line.text.find(prefix) + prefix.size()));
}

class SelectFileDialogTest : public WindowTest {
 protected:
  ChildProcess& launch_probe(const nlohmann::json& args) {
    // The select_file arguments reach the dialog probe as JSON text in one environment variable.
    return launch({.program = DIALOG_PROBE, .environment = {{"PROBE_SELECT_ARGS", args.dump()}}});
  }

  // What the dialog offers, once it is on screen.
  nlohmann::json shown_dialog(ChildProcess& probe) {
    auto line = probe.wait_for_line("PROBE-DIALOG ", page_timeout);
    if (!line) {
      ADD_FAILURE() << "no file dialog was shown";
      return nlohmann::json::object();
    }
    return json_after(*line, "PROBE-DIALOG ");
  }

  // Records a failure and returns a JSON null when no answer line arrives. Otherwise it returns
  // the line's "answer" field.
  nlohmann::json answer(ChildProcess& probe, std::chrono::milliseconds timeout = page_timeout) {
    auto line = probe.wait_for_line("PROBE {", timeout);
    if (!line) {
      ADD_FAILURE() << "select_file was not answered";
      return nullptr;
    }
    // The prefix here is "PROBE " without the brace, so the parsed text keeps its opening "{".
    return json_after(*line, "PROBE ")["answer"];
  }
};

TEST_F(SelectFileDialogTest, OffersTwoFiltersInOrderAndAnswersTheTypedFile) {
  const fs::path book = temp_dir() / "books" / "A Study.txt";
  fs::create_directories(book.parent_path());
  std::ofstream(book) << "text";
  auto& probe = launch_probe(nlohmann::json::parse(
      R"({"filters": [["Documents", ["txt", "pdf"]], ["Images", ["png", "JPG"]]]})"));

  const auto dialog = shown_dialog(probe);
  ASSERT_FALSE(HasFailure());
  // Each extension becomes a "*." pattern with its case kept ("JPG" stays upper case), in the
  // order the page gave.
  EXPECT_EQ(dialog["filters"], nlohmann::json::parse(R"([
      {"name": "Documents", "patterns": ["*.txt", "*.pdf"]},
      {"name": "Images", "patterns": ["*.png", "*.JPG"]}])"));
  EXPECT_EQ(dialog["title"], "");
  EXPECT_EQ(dialog["transient_for_window"], false);
  EXPECT_EQ(dialog["select_multiple"], false);
  // Action 0 is GtkFileChooserAction's OPEN value.
  EXPECT_EQ(dialog["action"], 0) << "not an open-file dialog";

  // The dialog is found by the X window id it reported. The callback waits up to 10 s for the
  // probe's answer line.
  ASSERT_TRUE(choose_in_file_dialog(dialog["xid"].get<unsigned long>(), book, [&] {
    return probe.wait_for_line("PROBE {", 10s).has_value();
  })) << "the dialog never closed with the typed file";
  EXPECT_EQ(answer(probe), (nlohmann::json{{"ok", book.string()}}));
}

TEST_F(SelectFileDialogTest, AnswersNullWhenTheUserCancels) {
  auto& probe = launch_probe(nlohmann::json::object());
  const auto dialog = shown_dialog(probe);
  ASSERT_FALSE(HasFailure());
  // With no filters in the arguments, the dialog offers none.
  EXPECT_EQ(dialog["filters"], nlohmann::json::array());

  ASSERT_TRUE(cancel_file_dialog(dialog["xid"].get<unsigned long>()));
  // A cancelled dialog still resolves the call, with an ok value of null rather than an error.
  EXPECT_EQ(answer(probe), (nlohmann::json{{"ok", nullptr}}));
}

}  // namespace
}  // namespace sorn::window_test
