#pragma once
// The test's side of page_script_module.cpp: scripts handed to the page of
// the program under test, and the page's answers read from the program's
// standard error.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"
#include "tests/window/harness/child_process.h"

namespace sorn::window_test {

class PageScripts {
 public:
  // Scripts go through `folder`, which is made here and must be new.
  explicit PageScripts(std::filesystem::path folder);

  // What loads the module into the program and points it at the folder.
  std::vector<std::pair<std::string, std::string>> environment() const;

  // Hands `body` (the body of an async function) to the page and answers
  // its number; the page runs it once the program has a window.
  int send(const std::string& body);

  // Script `number`'s answer: the value it returned, or the text it failed
  // with; nothing after `timeout`.
  std::optional<Result<nlohmann::json>> answer(ChildProcess& program, int number,
                                               std::chrono::milliseconds timeout);

  // send and answer in one.
  std::optional<Result<nlohmann::json>> run(ChildProcess& program, const std::string& body,
                                            std::chrono::milliseconds timeout) {
    return answer(program, send(body), timeout);
  }

 private:
  std::filesystem::path folder_;
  int sent_ = 0;
};

}  // namespace sorn::window_test
