#pragma once
// The base of every window test: it needs an X display (and fails without
// one), gives the test its own TMPDIR, and ends every program the test
// started, with whatever those programs started in turn.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/window/harness/child_process.h"
#include "tools/xwin/x_server.h"

namespace sorn::window_test {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program with TMPDIR set to temp_dir() and the steady software
  // renderer, in temp_dir() unless the launch names a working directory.
  ChildProcess& launch(LaunchOptions spec);
  // The launch as launch() makes it, for a test that ends its programs
  // itself, one after the other.
  LaunchOptions with_test_settings(LaunchOptions spec) const;

  // Saves a capture into temp_dir(); a failed test's captures are kept in
  // the working folder, since temp_dir() goes with the test.
  void save_screenshot(const xwin::RgbImage& image, const std::string& name);

  // Captures the window until `shows` holds or `timeout` has passed, saves
  // the last capture as `name` and answers it.
  xwin::RgbImage capture_until(xwin::WindowId window, std::chrono::milliseconds timeout,
                               const std::string& name,
                               const std::function<bool(const xwin::RgbImage&)>& shows);

  xwin::XServer& x_server() { return *x_server_; }
  const std::filesystem::path& temp_dir() const { return temp_dir_; }

 private:
  std::filesystem::path temp_dir_;
  std::unique_ptr<xwin::XServer> x_server_;
  std::vector<std::unique_ptr<ChildProcess>> children_;
};

}  // namespace sorn::window_test
