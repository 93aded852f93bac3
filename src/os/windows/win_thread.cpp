#include "os/thread.h"

#include <windows.h>
#include <process.h>

#include <memory>

#include "os/error.h"
#include "os/windows/win_handle.h"
#include "os/windows/win_text.h"

namespace sorn::os {
namespace {

struct ThreadStart {
  std::function<void()> body;
  std::string name;
};

// SetThreadDescription came with Windows 10 1607; without it threads stay
// unnamed.
void name_current_thread(const std::string& name) {
  using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetThreadDescriptionFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"),
                                               "SetThreadDescription")));
  if (set_description != nullptr) {
    set_description(::GetCurrentThread(), win::wide(name.substr(0, 15)).c_str());
  }
}

unsigned __stdcall thread_main(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  if (!start->name.empty()) name_current_thread(start->name);
  run_guarded(start->name.empty() ? "a thread" : "the thread " + start->name, start->body);
  return 0;
}

// Creates the thread through the C runtime, which sets up its per-thread
// state; on success the thread owns `start`. The stack size is the size
// reserved for the stack.
Result<win::UniqueHandle> create_thread(std::unique_ptr<ThreadStart> start,
                                        std::size_t stack_size) {
  if (stack_size > UINT_MAX) return make_error(error_text(ERROR_INVALID_PARAMETER));
  uintptr_t thread = ::_beginthreadex(nullptr, static_cast<unsigned>(stack_size), thread_main,
                                      start.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) {
    DWORD error = ::GetLastError();
    return make_error(error_text(static_cast<int>(error != 0 ? error : ERROR_NOT_ENOUGH_MEMORY)));
  }
  start.release();
  return win::UniqueHandle(reinterpret_cast<HANDLE>(thread));
}

}  // namespace

Result<void> spawn_detached(std::function<void()> body) {
  // Closing the handle detaches the thread.
  auto thread = create_thread(std::make_unique<ThreadStart>(ThreadStart{std::move(body), {}}), 0);
  if (!thread) return make_error(thread.error());
  return {};
}

Result<void> run_on_named_thread(const std::string& name, std::size_t stack_size,
                                 std::function<void()> body) {
  auto thread =
      create_thread(std::make_unique<ThreadStart>(ThreadStart{std::move(body), name}), stack_size);
  if (!thread) return make_error(thread.error());
  ::WaitForSingleObject(thread->get(), INFINITE);
  return {};
}

}  // namespace sorn::os
