#pragma once
// The base of every window test: it needs an X display (and fails without
// one), gives the test its own TMPDIR, and ends every program the test
// started, with whatever those programs started in turn.

#include <gtest/gtest.h>

#include <filesystem>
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
  // renderer, in temp_dir() unless the spec names a working directory.
  ChildProcess& launch(LaunchSpec spec);

  xwin::XServer& x_server() { return *x_server_; }
  const std::filesystem::path& temp_dir() const { return temp_dir_; }

 private:
  std::filesystem::path temp_dir_;
  std::unique_ptr<xwin::XServer> x_server_;
  std::vector<std::unique_ptr<ChildProcess>> children_;
};

}  // namespace sorn::window_test
