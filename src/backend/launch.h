#pragma once
// Building the backend's command line and starting it.

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "os/process.h"
#include "result.h"

namespace sorn::backend {

// Put before the system's text when the backend could not start because a
// file or a runtime library is missing.
inline constexpr std::string_view missing_runtime_hint =
    "无法启动后端服务，可能缺少必要的系统组件。\n"
    "\n"
    "如果您看到关于 VCRUNTIME140.dll 或 MSVCP140.dll 的错误，\n"
    "请下载并安装 Microsoft Visual C++ 2015-2022 Redistributable：\n"
    "\n"
    "下载链接: https://aka.ms/vs/17/release/vc_redist.x64.exe\n"
    "\n"
    "详细错误: ";

// The shipped backend: no arguments, run in its own folder, told where to
// serve and report through the environment.
os::Command shipped_command(const std::filesystem::path& exe, const std::string& ready_file_text);

// The development form: the project's interpreter, or "python" from the
// search path, probed once with "--version" and then run on the backend
// module. Writes which interpreter and project root it uses.
Result<os::Command> development_command(const std::filesystem::path& project_root,
                                        const std::string& ready_file_text);

// The error text of a start that failed.
std::string start_failure_text(const os::StartFailure& failure);

// Starts the command, or answers the error text of the failed start.
Result<os::ChildProcess> launch(const os::Command& command);

}  // namespace sorn::backend
