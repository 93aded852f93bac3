/*
 * Gives each test an X server and a fresh temporary folder, and launches the test's programs with
 * settings that point at that folder, owning them until TearDown. TearDown ends the programs
 * first, keeps a failed test's PNG captures in the working folder, and removes the temporary
 * folder.
 */
#include "tests/window/harness/window_test.h"

#include "tools/xwin/png_file.h"

#include <cstdlib>
#include <exception>
#include <thread>

namespace sorn::window_test {

void WindowTest::SetUp() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr)
      << "window tests need an X display; scripts/test.sh starts one";
  std::string pattern = (std::filesystem::temp_directory_path() / "sorn-window-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the folder's name is read back from `pattern`.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  temp_dir_ = pattern;
  try {
    x_server_ = std::make_unique<xwin::XServer>();
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
}

void WindowTest::TearDown() {
  // The children go first, before the folder they run in is copied from and removed.
  children_.clear();
  // temp_dir_ stays empty when SetUp stopped before mkdtemp, which skips both the copy and the
  // removal.
  if (HasFailure() && !temp_dir_.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(temp_dir_)) {
      if (entry.path().extension() == ".png") {
        // The destination is a bare file name, so the copy lands in the test process's working
        // directory.
        std::filesystem::copy_file(entry.path(), entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
      }
    }
  }
  if (!temp_dir_.empty()) std::filesystem::remove_all(temp_dir_);
}

void WindowTest::save_screenshot(const xwin::RgbImage& image, const std::string& name) {
  auto written = xwin::write_png(image, temp_dir_ / name);
  EXPECT_TRUE(written) << written.error();
}

xwin::RgbImage WindowTest::capture_until(xwin::WindowId window, std::chrono::milliseconds timeout,
                                         const std::string& name,
                                         const std::function<bool(const xwin::RgbImage&)>& shows) {
  xwin::RgbImage image;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // At least one capture is taken. On a capture error, the loop stops and the last image held is
  // still saved.
  do {
    auto captured = x_server_->capture(window);
    if (!captured) {
      ADD_FAILURE() << captured.error();
      break;
    }
    image = std::move(*captured);
    if (shows(image)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  save_screenshot(image, name);
  return image;
}

LaunchOptions WindowTest::with_test_settings(LaunchOptions spec) const {
  // First, so that the test's own settings win.
  spec.environment.insert(spec.environment.begin(),
                          {{"TMPDIR", temp_dir_.string()}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}});
  if (spec.working_directory.empty()) spec.working_directory = temp_dir_;
  return spec;
}

ChildProcess& WindowTest::launch(LaunchOptions spec) {
  // Each child is held by a unique_ptr, so the returned reference stays valid as children_ grows.
  return *children_.emplace_back(std::make_unique<ChildProcess>(with_test_settings(std::move(spec))));
}

}  // namespace sorn::window_test
