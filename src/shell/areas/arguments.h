#pragma once
// Reading a page command's named arguments and its calling window, and
// answering it, in the wording of shell/command_args.h: every argument
// failure names the key and the command, so a page author sees at once
// which argument of which call was wrong.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"
#include "shell/command.h"

namespace sorn::shell::areas {

// "invalid args `<key>` for command `<command>`: expected <want>"; a missing
// key reads "missing required key <key>" instead of "expected ...".
std::string argument_error(std::string_view key, std::string_view command, std::string_view want);

// The command's own name: "title" of "plugin:window|title".
std::string_view command_of(std::string_view full_name);

// The calling page's window; fails for a page that no shell web-view window
// shows, with "command `<name>` must be called from a web-view window".
Result<WindowHandle> calling_window(const CommandRequest& request);

// Resolves with the value or rejects with the error text.
void answer(const CommandReply& reply, const Result<nlohmann::json>& outcome);
// Resolves with null or rejects with the error text.
void answer(const CommandReply& reply, const Result<void>& outcome);

class Arguments {
 public:
  explicit Arguments(const CommandRequest& request);

  Result<std::string> text(const char* key) const;
  // Absent or null answers nothing.
  Result<std::optional<std::string>> optional_text(const char* key) const;
  Result<std::vector<std::string>> texts(const char* key) const;
  // A whole number between `min` and `max`.
  Result<std::int64_t> integer(const char* key, std::int64_t min, std::int64_t max) const;
  // An array of integers from 0 to 255.
  Result<std::vector<std::uint8_t>> bytes(const char* key) const;

 private:
  const nlohmann::json* find(const char* key) const;
  Error wrong(const char* key, std::string_view want) const;

  const nlohmann::json& args_;
  std::string_view command_;
};

}  // namespace sorn::shell::areas
