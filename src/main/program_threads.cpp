#include "main/program_threads.h"

#include <atomic>
#include <string>
#include <thread>

#include "os/diagnostics.h"
#include "shell/fatal.h"

namespace sorn {
namespace {

// Written once by set-up, before any listener or thread of the program exists.
std::atomic<std::thread::id> main_thread_id;

}  // namespace

void remember_main_thread() { main_thread_id.store(std::this_thread::get_id()); }

bool start_program_thread(const ThreadStarter& start, std::function<void()> body) {
  auto started = start(std::move(body));
  if (started) return true;
  const std::string message = "failed to spawn thread: " + started.error();
  if (std::this_thread::get_id() == main_thread_id.load()) shell::fatal_main_thread(message);
  os::eprint_line(message);
  return false;
}

}  // namespace sorn
