#pragma once
// One page command as handlers receive it, and its single reply.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/acl/authority.h"
#include "shell/window_handle.h"

namespace sorn::shell {

// Answers a page's call once: a JSON value or a rejection text. Copies share
// the answer, so a second answer is dropped. Safe from any thread.
class CommandReply {
 public:
  // `send` receives the answer envelope, {"ok": value} or {"err": "text"}.
  explicit CommandReply(std::function<void(std::string envelope)> send);

  // From here on the call is owed an answer: when the last copy of the reply
  // goes unanswered, the page gets an error that names `command` instead of
  // waiting for ever.
  void expect_answer(const std::string& command) const;

  void resolve(const nlohmann::json& value) const;
  // Resolves with a value already written as JSON text by the shell, for
  // answers too large to hold as a value tree (file contents).
  void resolve_json_text(const std::string& value_json) const;
  void reject(const std::string& message) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Serialises JSON for pages and scripts; invalid UTF-8 is replaced, never thrown.
std::string to_json_text(const nlohmann::json& value);

struct CommandRequest {
  std::string name;
  nlohmann::json args = nlohmann::json::object();
  // The calling page: its window and web view, and its document.
  CallerPage caller;
  // The calling window; absent when the calling web view is not a shell window.
  std::optional<WindowHandle> window;
  CommandReply reply;
};

// Answers true when it took the request (and will answer it), false to leave
// it to the shell, which then refuses it as a command it does not have.
using CommandHandler = std::function<bool(CommandRequest)>;

}  // namespace sorn::shell
