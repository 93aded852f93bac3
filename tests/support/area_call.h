#pragma once
// Calls a command area as the router would and waits for its answer.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/command.h"
#include "shell/plugin.h"

namespace sorn::test {

struct AreaCall {
  std::string webview = "main";
  std::optional<shell::WindowHandle> window;
};

// The answer envelope, {"ok": ...} or {"err": "..."}; null when the area did
// not take the command or gave no answer within the limit.
inline nlohmann::json call_area(const shell::Plugin& area, const std::string& command,
                                nlohmann::json args = nlohmann::json::object(),
                                const AreaCall& from = {}) {
  auto sent = std::make_shared<std::promise<std::string>>();
  auto answer = sent->get_future();
  shell::CommandReply reply([sent](std::string envelope) { sent->set_value(std::move(envelope)); });
  shell::CallerPage caller{from.webview, from.webview, true, std::nullopt};
  std::string name = "plugin:" + area.name + "|" + command;
  if (!area.commands(shell::CommandRequest{name, std::move(args), caller, from.window, reply})) {
    return nullptr;
  }
  if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << name << " gave no answer";
    return nullptr;
  }
  return nlohmann::json::parse(answer.get());
}

inline nlohmann::json ok(nlohmann::json value) { return {{"ok", std::move(value)}}; }
inline nlohmann::json err(const std::string& text) { return {{"err", text}}; }

}  // namespace sorn::test
