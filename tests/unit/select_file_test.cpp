// select_file: its arguments, the dialog it asks for, and its reply, with a
// dialog double in place of the system's dialog.

#include "main/select_file.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "backend/backend_origin.h"
#include "main/command_dispatcher.h"
#include "shell/file_scope.h"
#include "shell/plugins/dialog.h"
#include "support/fake_app.h"
#include "support/reply_catcher.h"
#include "support/stderr_capture.h"

namespace sorn {
namespace {

using namespace test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Wires the dialog plug-in, a task pool started with 2 and the file scope into a fake app.
// select_file then reaches the test's dialog double through the real dispatcher.
class SelectFileTest : public ::testing::Test {
 protected:
  SelectFileTest() {
    shell::ApplicationHandle handle(app);
    shell::plugins::dialog_init().setup(handle);
    handle.manage(shell::TaskPool::start(2));
    handle.manage(scope);
  }

  // The command as a page of the app sends it, through the dispatcher.
  ReplyCatcher& call(nlohmann::json args) {
    // Each catcher lives in answers behind a unique_ptr, so its address stays put when later calls
    // grow the vector, and the returned reference stays valid for the fixture's life.
    auto& answer = answers.emplace_back(std::make_unique<ReplyCatcher>()).operator*();
    answer.reply().expect_answer("select_file");
    shell::CallerPage caller{"main", "main", true, *shell::parse_url("app://localhost/")};
    // The dispatcher returns once it has taken the command; the answer arrives later through the
    // catcher.
    EXPECT_TRUE(command_dispatcher({"select_file", std::move(args), caller, window, answer.reply()}));
    return answer;
  }

  std::shared_ptr<FakeAppCore> app = std::make_shared<FakeAppCore>();
  std::shared_ptr<shell::FileScope> scope = std::make_shared<shell::FileScope>();
  // The window is built over the same fake app, so the dialog requests and answers the tests
  // inspect are those of app.
  shell::WindowHandle window{std::make_shared<RecordingWindow>("", "main", app)};
  std::vector<std::unique_ptr<ReplyCatcher>> answers;
};

// --- arguments ---

struct FiltersCase {
  const char* name;
  const char* args;
  // filters is the exact list the dialog request must carry; a missing key, null and an empty list
  // all give none.
  std::vector<shell::FileFilter> filters;
};

class FiltersTest : public SelectFileTest, public ::testing::WithParamInterface<FiltersCase> {};

TEST_P(FiltersTest, TheDialogOffersExactlyTheGivenFiltersInOrderAndNothingElse) {
  // The double cancels at once, so the only thing checked is the request it received.
  app->file_dialog = [](shell::FileDialogRequest, shell::FileDialogAnswer answer) {
    answer(std::nullopt);
  };
  EXPECT_EQ(call(nlohmann::json::parse(GetParam().args)).wait(), ok(nullptr));
  // Apart from filters the request must equal a default one, so extra keys such as title or
  // multiple change nothing.
  shell::FileDialogRequest expected;  // open, one existing file, no title, folder or name
  expected.filters = GetParam().filters;
  EXPECT_EQ(app->file_dialog_requests(), std::vector<shell::FileDialogRequest>{expected});
}

// Filters pass through unchanged, including odd extensions and an empty extension list. Each
// filter is a two-element list of a name and a list of extensions.
INSTANTIATE_TEST_SUITE_P(
    Args, FiltersTest,
    ::testing::Values(
        FiltersCase{"NoKey", R"({})", {}},
        FiltersCase{"Null", R"({"filters": null})", {}},
        FiltersCase{"EmptyList", R"({"filters": []})", {}},
        FiltersCase{"DocumentsThenImages",
                    R"({"filters": [["Documents", ["pdf", "epub"]], ["Images", ["png", "jpg"]]]})",
                    {{"Documents", {"pdf", "epub"}}, {"Images", {"png", "jpg"}}}},
        FiltersCase{"PassedOnAsGiven", R"({"filters": [["Odd", [".PDF", "*", ""]], ["None", []]]})",
                    {{"Odd", {".PDF", "*", ""}}, {"None", {}}}},
        FiltersCase{"OtherKeysIgnored", R"({"filters": [["A", ["a"]]], "title": "x", "multiple": true})",
                    {{"A", {"a"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadFiltersCase {
  const char* name;
  const char* args;
  const char* detail;
};

class BadFiltersTest : public SelectFileTest,
                       public ::testing::WithParamInterface<BadFiltersCase> {};

TEST_P(BadFiltersTest, IsRefusedWithTheShellsArgumentErrorAndNoDialog) {
  EXPECT_EQ(call(nlohmann::json::parse(GetParam().args)).wait(),
            err(std::string("invalid args `filters` for command `select_file`: ") + GetParam().detail));
  // The arguments are refused before any dialog opens, so no request is recorded.
  EXPECT_TRUE(app->file_dialog_requests().empty());
}

// Whole-value errors (not a list) and per-filter errors (not a [name, [extensions]] pair) use
// these two details. A single bad filter anywhere refuses the whole call, as SecondFilterBad
// shows.
constexpr const char* list_expected = "expected a list of filters";
constexpr const char* pair_expected = "expected each filter as [name, [extensions]]";

INSTANTIATE_TEST_SUITE_P(
    Args, BadFiltersTest,
    ::testing::Values(BadFiltersCase{"SinglePairInsteadOfAList", R"({"filters": ["Documents", ["pdf"]]})", pair_expected},
                      BadFiltersCase{"Text", R"({"filters": "pdf"})", list_expected},
                      BadFiltersCase{"Object", R"({"filters": {"Documents": ["pdf"]}})", list_expected},
                      BadFiltersCase{"Number", R"({"filters": 1})", list_expected},
                      BadFiltersCase{"NamedObjects", R"({"filters": [{"name": "A", "extensions": ["a"]}]})", pair_expected},
                      BadFiltersCase{"OneElement", R"({"filters": [["A"]]})", pair_expected},
                      BadFiltersCase{"ThreeElements", R"({"filters": [["A", ["a"], "b"]]})", pair_expected},
                      BadFiltersCase{"NameNotText", R"({"filters": [[1, ["a"]]]})", pair_expected},
                      BadFiltersCase{"ExtensionsNotAList", R"({"filters": [["A", "a"]]})", pair_expected},
                      BadFiltersCase{"ExtensionNotText", R"({"filters": [["A", ["a", 2]]]})", pair_expected},
                      BadFiltersCase{"SecondFilterBad", R"({"filters": [["A", ["a"]], ["B"]]})", pair_expected}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the reply ---

TEST_F(SelectFileTest, RepliesThePickedPath) {
  app->file_dialog = [](shell::FileDialogRequest, shell::FileDialogAnswer answer) {
    // The picked path is handed back as a plain string, with its spaces kept.
    answer(std::vector<fs::path>{"/home/reader/Books/a b.epub"});
  };
  EXPECT_EQ(call(nlohmann::json::object()).wait(), ok("/home/reader/Books/a b.epub"));
}

TEST_F(SelectFileTest, RepliesNullWhenTheUserCancels) {
  app->file_dialog = [](shell::FileDialogRequest, shell::FileDialogAnswer answer) {
    // A cancelled dialog is answered with null, not with an error.
    answer(std::nullopt);
  };
  EXPECT_EQ(call(nlohmann::json::object()).wait(), ok(nullptr));
}

TEST_F(SelectFileTest, ADialogDroppedWithoutAnAnswerClosesTheChannel) {
  // With no dialog function, the answer callback is destroyed uncalled. The command then fails
  // with the closed-channel text instead of waiting for ever.
  app->file_dialog = nullptr;  // drops the answer uncalled
  EXPECT_EQ(call(nlohmann::json::object()).wait(), err("File dialog error: receiving on a closed channel"));
}

TEST_F(SelectFileTest, ADialogDroppedLaterOnAnotherThreadClosesTheChannelThen) {
  std::vector<std::thread> dialogs;
  app->file_dialog = [&dialogs](shell::FileDialogRequest, shell::FileDialogAnswer answer) {
    // The answer is moved into a thread that waits 20 ms and then drops it uncalled, so the error
    // must still arrive when the drop happens later.
    dialogs.emplace_back([answer = std::move(answer)]() mutable {
      std::this_thread::sleep_for(20ms);
      answer = nullptr;
    });
  };
  auto& answer = call(nlohmann::json::object());
  EXPECT_EQ(answer.wait(), err("File dialog error: receiving on a closed channel"));
  // The threads are joined before dialogs goes out of scope.
  for (auto& dialog : dialogs) dialog.join();
}

TEST_F(SelectFileTest, TheDispatcherDoesNotWaitForTheDialog) {
  std::mutex mutex;
  std::vector<shell::FileDialogAnswer> open_dialogs;
  // Answers are stored under the mutex because the dialog double may run off the test thread while
  // the test later reads the vector.
  app->file_dialog = [&](shell::FileDialogRequest, shell::FileDialogAnswer answer) {
    std::lock_guard lock(mutex);
    open_dialogs.push_back(std::move(answer));
  };
  auto& first = call(nlohmann::json::object());  // returns while the dialog is open
  // The dialog request is made asynchronously, so this polls up to 1000 times at 5 ms, about 5 s
  // in all.
  for (int i = 0; i < 1000 && app->file_dialog_requests().empty(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(app->file_dialog_requests().size(), 1u);
  // No answer within 50 ms while the dialog is still open shows the call is pending, not finished.
  EXPECT_FALSE(first.answered_within(50ms));

  // Another call meanwhile gets a dialog of its own.
  auto& second = call(nlohmann::json::object());
  for (int i = 0; i < 1000 && app->file_dialog_requests().size() < 2; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(app->file_dialog_requests().size(), 2u);

  std::lock_guard lock(mutex);
  // Answering the second dialog first shows that each call waits only on its own dialog.
  open_dialogs[1](std::vector<fs::path>{"/picked/second"});
  EXPECT_EQ(second.wait(), ok("/picked/second"));
  open_dialogs[0](std::nullopt);
  EXPECT_EQ(first.wait(), ok(nullptr));
}

TEST_F(SelectFileTest, APickedFileIsNotAddedToTheFileScope) {
  app->file_dialog = [](shell::FileDialogRequest, shell::FileDialogAnswer answer) {
    answer(std::vector<fs::path>{"/home/reader/secret.txt"});
  };
  ASSERT_EQ(call(nlohmann::json::object()).wait(), ok("/home/reader/secret.txt"));
  // Picking a file through the dialog grants the file scope no access to that path.
  EXPECT_FALSE(scope->allows("/home/reader/secret.txt"));
}

TEST_F(SelectFileTest, WithoutTheDialogPluginThePageHearsTheCommandEndedWithoutAnAnswer) {
  // This app has a task pool but no dialog plug-in, so select_file cannot find the dialog state.
  auto bare = std::make_shared<FakeAppCore>();
  shell::ApplicationHandle(bare).manage(shell::TaskPool::start(1));
  auto envelope = std::make_shared<std::promise<std::string>>();
  auto answered = envelope->get_future();
  // The reply is read as raw text through a promise, since no catcher is used here.
  shell::CommandReply reply([envelope](std::string text) { envelope->set_value(std::move(text)); });
  reply.expect_answer("select_file");
  shell::CallerPage caller{"main", "main", true, *shell::parse_url("app://localhost/")};
  StderrCapture stderr_capture;
  EXPECT_TRUE(command_dispatcher({"select_file", nlohmann::json::object(), caller,
                                  shell::WindowHandle(std::make_shared<RecordingWindow>("", "main", bare)),
                                  std::move(reply)}));
  // The page still gets an answer within 10 s saying the command ended without one, and the reason
  // goes to stderr.
  ASSERT_EQ(answered.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(nlohmann::json::parse(answered.get()), err("the command select_file ended without an answer"));
  EXPECT_TRUE(stderr_capture.wait_for("select_file: state not managed: the dialog plug-in is not set up"));
}

}  // namespace
}  // namespace sorn
