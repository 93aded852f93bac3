// Child processes with CreateProcessW, never through a shell.

#include "os/process.h"

#include <windows.h>

#include <mutex>
#include <thread>

#include "os/error.h"
#include "os/windows/win_command_line.h"
#include "os/windows/win_handle.h"
#include "os/windows/win_start_errors.h"
#include "os/windows/win_text.h"

namespace sorn::os {
namespace {

using win::UniqueHandle;

Error last_error() { return make_error(error_text(static_cast<int>(::GetLastError()))); }

// A child inherits every inheritable handle of this process, so the handles
// made inheritable for one start exist only while it holds this lock.
std::mutex start_lock;

SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

// An inheritable copy of a standard handle; none when this process has none.
UniqueHandle inheritable_copy(DWORD which) {
  HANDLE own = ::GetStdHandle(which);
  if (own == nullptr || own == INVALID_HANDLE_VALUE) return {};
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return {};
  }
  return UniqueHandle(copy);
}

struct Started {
  UniqueHandle process;
  DWORD id = 0;
};

struct StandardHandles {
  HANDLE input, output, error;
};

// Starts the command with the given standard handles; answers the process
// or the system error code. The caller holds start_lock.
std::variant<Started, DWORD> create_process(const Command& command, StandardHandles streams) {
  std::vector<std::wstring> args;
  for (const std::string& arg : command.args) args.push_back(win::wide(arg));
  std::wstring line = win::command_line(win::wide(command.program), args);

  std::wstring environment;
  if (!command.env_additions.empty()) {
    std::vector<std::pair<std::wstring, std::wstring>> additions;
    for (const auto& [name, value] : command.env_additions) {
      additions.emplace_back(win::wide(name), win::wide(value));
    }
    wchar_t* own = ::GetEnvironmentStringsW();
    std::vector<std::wstring> base = win::split_environment_block(own);
    if (own != nullptr) ::FreeEnvironmentStringsW(own);
    environment = win::environment_block(std::move(base), additions);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = streams.input;
  startup.hStdOutput = streams.output;
  startup.hStdError = streams.error;
  PROCESS_INFORMATION info{};
  // No application name: Windows finds a bare name by its usual search. No
  // creation flags beyond the one that says the environment is UTF-16.
  BOOL created = ::CreateProcessW(
      nullptr, line.data(), nullptr, nullptr, TRUE,
      environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT,
      environment.empty() ? nullptr : environment.data(),
      command.working_dir ? command.working_dir->c_str() : nullptr, &startup, &info);
  if (!created) return ::GetLastError();
  // The main thread's handle is never used.
  ::CloseHandle(info.hThread);
  return Started{UniqueHandle(info.hProcess), info.dwProcessId};
}

ChildProcess child_record(Started started) {
  return ChildProcess{started.id, std::shared_ptr<void>(started.process.release(),
                                                        [](void* handle) { ::CloseHandle(handle); })};
}

HANDLE process_handle(const ChildProcess& child) { return child.handle.get(); }

// Reads a pipe to its end; the bytes are dropped.
bool drain(HANDLE pipe) {
  char buffer[4096];
  while (true) {
    DWORD count = 0;
    if (!::ReadFile(pipe, buffer, sizeof buffer, &count, nullptr)) {
      return ::GetLastError() == ERROR_BROKEN_PIPE;  // the writer has closed its end
    }
    if (count == 0) return true;
  }
}

struct Pipe {
  UniqueHandle read, write;  // only the write end is inheritable
};

Result<Pipe> make_pipe() {
  HANDLE read = nullptr, write = nullptr;
  if (!::CreatePipe(&read, &write, &inheritable, 0)) return last_error();
  Pipe pipe{UniqueHandle(read), UniqueHandle(write)};
  if (!::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0)) return last_error();
  return pipe;
}

}  // namespace

std::variant<ChildProcess, StartFailure> spawn(const Command& command) {
  std::unique_lock lock(start_lock);
  UniqueHandle input = inheritable_copy(STD_INPUT_HANDLE);
  UniqueHandle output = inheritable_copy(STD_OUTPUT_HANDLE);
  UniqueHandle error = inheritable_copy(STD_ERROR_HANDLE);
  auto started = create_process(command, {input.get(), output.get(), error.get()});
  if (auto* code = std::get_if<DWORD>(&started)) {
    return StartFailure{error_text(static_cast<int>(*code)), win::is_not_found(*code)};
  }
  return child_record(std::move(std::get<Started>(started)));
}

Result<void> run_to_end(const Command& command) {
  std::unique_lock lock(start_lock);
  UniqueHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!input.valid()) return last_error();
  auto out = make_pipe();
  if (!out) return make_error(out.error());
  auto err = make_pipe();
  if (!err) return make_error(err.error());
  auto started = create_process(command, {input.get(), out->write.get(), err->write.get()});
  // Only the child holds the write ends now, so the reads end with it.
  input = {};
  out->write = {};
  err->write = {};
  lock.unlock();
  if (auto* code = std::get_if<DWORD>(&started)) return make_error(error_text(static_cast<int>(*code)));
  UniqueHandle process = std::move(std::get<Started>(started).process);

  bool error_drained = false;
  std::thread error_reader([&] { error_drained = drain(err->read.get()); });
  bool output_drained = drain(out->read.get());
  error_reader.join();
  if (::WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) return last_error();
  if (!output_drained || !error_drained) return make_error("could not read the program's output");
  return {};
}

Result<std::optional<std::uint32_t>> try_wait(const ChildProcess& child) {
  switch (::WaitForSingleObject(process_handle(child), 0)) {
    case WAIT_TIMEOUT:
      return std::optional<std::uint32_t>{};
    case WAIT_OBJECT_0: {
      DWORD code;
      if (!::GetExitCodeProcess(process_handle(child), &code)) return last_error();
      return std::optional<std::uint32_t>{code};
    }
    default:
      return last_error();
  }
}

Result<void> terminate(const ChildProcess& child) {
  if (::TerminateProcess(process_handle(child), 1)) return {};
  DWORD error = ::GetLastError();
  // Terminating a process that has already ended is refused; it is ended.
  if (::WaitForSingleObject(process_handle(child), 0) == WAIT_OBJECT_0) return {};
  return make_error(error_text(static_cast<int>(error)));
}

Result<void> wait(const ChildProcess& child) {
  if (::WaitForSingleObject(process_handle(child), INFINITE) == WAIT_FAILED) return last_error();
  return {};
}

}  // namespace sorn::os
