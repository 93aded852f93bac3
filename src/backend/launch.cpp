/*
 * Builds the backend's start command in its shipped or development form, starts it, and turns a
 * failed start into an error text. Both forms carry the fixed backend port and the ready-file
 * path: the shipped form passes them through environment variables, the development form as
 * arguments. The development form first checks that its interpreter can be started at all.
 */
#include "backend/launch.h"

#include <array>

#include "backend/quoted_path.h"
#include "context/fixed_values.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/diagnostics.h"

namespace sorn::backend {
namespace {

// Texts in which the system tells of a missing program or runtime library.
constexpr std::array<std::string_view, 4> missing_component_texts{"程序无法启动", "找不到",
                                                                  "VCRUNTIME", "MSVCP"};

// The listed texts are checked before `not_found`, so a failure whose system text names a missing
// library gets the hint even when `not_found` is false.
bool is_missing_component(const os::StartFailure& failure) {
  for (std::string_view text : missing_component_texts) {
    if (failure.text.find(text) != std::string::npos) return true;
  }
  return failure.not_found;
}

}  // namespace

os::Command shipped_command(const std::filesystem::path& exe, const std::string& ready_file_text) {
  return os::Command{
      .program = os::path_text(exe),
      .args = {},
      .env_additions = {{"KAVO_PORT", std::string(context::backend_port)},
                        {"KAVO_NO_BROWSER", "1"},
                        {"KAVO_READY_FILE", ready_file_text}},
      .working_dir = exe.parent_path(),
  };
}

Result<os::Command> development_command(const std::filesystem::path& project_root,
                                        const std::string& ready_file_text) {
  std::filesystem::path venv_python = project_root / ".venv/Scripts/python.exe";
  // The checkout's own environment interpreter is used only when its file can be read; otherwise
  // the bare name is left for the search path.
  std::string interpreter = os::metadata(venv_python) ? os::path_text(venv_python) : "python";
  os::eprint_line("Using Python: " + interpreter);
  os::eprint_line("Project root: " + quoted_path(project_root));

  // Only whether the interpreter starts matters, not what it answers.
  os::Command probe;
  probe.program = interpreter;
  probe.args = {"--version"};
  if (!os::run_to_end(probe)) {
    return make_error("Python is not found at: " + interpreter + ". Please ensure Python is installed.");
  }
  return os::Command{
      .program = interpreter,
      .args = {"-m", "kavo.main", "--port", std::string(context::backend_port), "--no-browser", "--ready-file",
               ready_file_text},
      .env_additions = {},
      .working_dir = project_root,
  };
}

std::string start_failure_text(const os::StartFailure& failure) {
  // For example, a failure with `not_found` set and text "no such file" yields the hint followed
  // by "no such file".
  if (is_missing_component(failure)) return std::string(missing_runtime_hint) + failure.text;
  return "Failed to start backend: " + failure.text;
}

Result<os::ChildProcess> launch(const os::Command& command) {
  auto started = os::spawn(command);
  if (auto* failure = std::get_if<os::StartFailure>(&started)) {
    return make_error(start_failure_text(*failure));
  }
  return std::get<os::ChildProcess>(started);
}

}  // namespace sorn::backend
