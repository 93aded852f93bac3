#include "tests/window/harness/window_test.h"

#include <cstdlib>
#include <exception>

namespace sorn::window_test {

void WindowTest::SetUp() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr)
      << "window tests need an X display; scripts/test.sh starts one";
  std::string pattern = (std::filesystem::temp_directory_path() / "sorn-window-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  temp_dir_ = pattern;
  try {
    x_server_ = std::make_unique<xwin::XServer>();
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
}

void WindowTest::TearDown() {
  children_.clear();
  if (!temp_dir_.empty()) std::filesystem::remove_all(temp_dir_);
}

ChildProcess& WindowTest::launch(LaunchSpec spec) {
  // First, so that the test's own settings win.
  spec.environment.insert(spec.environment.begin(),
                          {{"TMPDIR", temp_dir_.string()}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}});
  if (spec.working_directory.empty()) spec.working_directory = temp_dir_;
  return *children_.emplace_back(std::make_unique<ChildProcess>(spec));
}

}  // namespace sorn::window_test
