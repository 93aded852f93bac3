#pragma once
// The program's entry: assembles the application on the shell and hands the
// main thread to the shell's event loop.

#include <cstddef>
#include <functional>

#include "shell/builder.h"
#include "shell/context.h"
#include "shell/platform.h"
#include "result.h"

namespace sorn {

inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;
inline constexpr const char* context_thread_name = "gen-app-context";

// Steps 1 to 7: the builder with the three plug-ins, the command handler,
// the set-up hook and the window-event listener, on `platform`.
shell::Builder assemble_builder(shell::Platform& platform);

// The body of the context thread: builds the context once.
using ContextThreadBody = std::function<Result<shell::AppContext>()>;
Result<shell::AppContext> context_thread();

// Runs the program. Never answers: the shell ends the process with the last
// window, and every failure before that ends it with exit code 101.
[[noreturn]] void app_main(shell::Platform& platform, ContextThreadBody body = context_thread);

}  // namespace sorn
