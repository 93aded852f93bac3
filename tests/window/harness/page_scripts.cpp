/*
 * Writes numbered script files into the folder that the GTK module polls, and reads the module's
 * PAGE-SCRIPT lines back from the program's standard error. Numbers start at 1 and rise by one
 * with each send, the same order in which the module looks for files.
 */
#include "tests/window/harness/page_scripts.h"

#include <fstream>

namespace sorn::window_test {

PageScripts::PageScripts(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
}

std::vector<std::pair<std::string, std::string>> PageScripts::environment() const {
  return {{"GTK_MODULES", PAGE_SCRIPT_MODULE}, {"SORN_TEST_PAGE_SCRIPTS", folder_.string()}};
}

int PageScripts::send(const std::string& body) {
  const int number = ++sent_;
  // Complete before it exists: the module reads a script as soon as it sees it.
  const auto path = folder_ / (std::to_string(number) + ".js");
  const auto partial = folder_ / (std::to_string(number) + ".partial");
  std::ofstream(partial) << body;
  // A rename within one folder swaps the name in a single step, so the module never opens a
  // half-written n.js.
  std::filesystem::rename(partial, path);
  return number;
}

std::optional<Result<nlohmann::json>> PageScripts::answer(ChildProcess& program, int number,
                                                          std::chrono::milliseconds timeout) {
  // The trailing space keeps script 1 from matching the line of script 10 or 12.
  const std::string prefix = "PAGE-SCRIPT " + std::to_string(number) + " ";
  // The search starts at the first line, so an answer that was printed before this call is still
  // found.
  const auto line = program.wait_for_line(prefix, timeout);
  if (!line) return std::nullopt;
  // Keeps only what follows the prefix; for example the line PAGE-SCRIPT 3 [1,2] leaves [1,2].
  const std::string text = line->text.substr(line->text.find(prefix) + prefix.size());
  if (text.starts_with("error ")) return Result<nlohmann::json>(make_error(text.substr(6)));
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return Result<nlohmann::json>(make_error("not JSON: " + text));
  return Result<nlohmann::json>(std::move(value));
}

}  // namespace sorn::window_test
