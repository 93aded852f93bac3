#include <atomic>
#include <optional>
#include <string_view>

#include "shell/command.h"

namespace sorn::shell {

struct CommandReply::State {
  std::function<void(std::string)> send;
  std::atomic<bool> answered{false};
  // The command, once an answer is owed. Set by the router before the
  // request reaches any other thread.
  std::optional<std::string> owed_to;

  // Sends {"<member>": value}, written out directly rather than built as an
  // object around a copy of the value, which may be large.
  void answer(std::string_view member, const nlohmann::json& value) {
    std::string envelope = "{\"";
    envelope.append(member).append("\":").append(to_json_text(value)).append("}");
    answer_text(std::move(envelope));
  }
  void answer_text(std::string envelope) {
    if (answered.exchange(true)) return;
    send(std::move(envelope));
  }

  ~State() {
    if (owed_to && !answered) {
      answer("err", "the command " + *owed_to + " ended without an answer");
    }
  }
};

CommandReply::CommandReply(std::function<void(std::string envelope)> send)
    : state_(std::make_shared<State>()) {
  state_->send = std::move(send);
}

std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void CommandReply::expect_answer(const std::string& command) const {
  state_->owed_to = command;
}

void CommandReply::resolve(const nlohmann::json& value) const {
  state_->answer("ok", value);
}

void CommandReply::resolve_json_text(const std::string& value_json) const {
  state_->answer_text(R"({"ok":)" + value_json + "}");
}

void CommandReply::reject(const std::string& message) const {
  state_->answer("err", message);
}

bool CommandReply::answered() const { return state_->answered.load(); }

}  // namespace sorn::shell
