/*
 * Validates and dispatches the messages pages send. carries_key accepts only messages that open
 * with the page key, which is compared in constant time. route then checks size, nesting, parsing,
 * the cmd and args members and the authority before it marks the reply as owed. hand_on chooses
 * the plugin named by the area in "plugin:<area>|<command>", or gives other names to the program's
 * handler, rejects a name that nothing takes, and turns exceptions into rejections. After the key
 * check, every path ends in exactly one answer through the reply.
 */
#include "shell/command_router.h"

#include <exception>

#include "shell/json_limits.h"

namespace sorn::shell {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";
// The message starts {"key":"<key>", and only then comes anything of the page's.
constexpr std::string_view key_opening = R"({"key":")";
constexpr std::string_view key_closing = R"(",)";

// Compares without stopping at the first difference, so the time taken says
// nothing about how much of a guessed key was right.
bool same_key(std::string_view a, std::string_view b) {
  // Only a length mismatch returns early, so timing can reveal the key's length but not its
  // content.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // The OR of all byte XORs is non-zero exactly when some byte differs.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The parser's own message without its "[json.exception....] " tag.
std::string parse_failure(const std::exception& error) {
  std::string_view text = error.what();
  if (text.starts_with('[')) {
    auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return "invalid command message: " + std::string(text);
}

// The area of "plugin:<area>|<command>", or nothing for another form.
std::optional<std::string_view> area_of(std::string_view name) {
  if (!name.starts_with(plugin_prefix)) return std::nullopt;
  std::string_view rest = name.substr(plugin_prefix.size());
  std::size_t bar = rest.find('|');
  // "plugin:window|title" gives "window"; "plugin:window" has no bar and gives nothing.
  if (bar == std::string_view::npos) return std::nullopt;
  return rest.substr(0, bar);
}

}  // namespace

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string CommandRouter::envelope(std::string_view page_key, std::string_view cmd_json,
                                    std::string_view args_json) {
  // The key, cmd_json and args_json are pasted in verbatim, so callers must pass text that is
  // already serialised JSON.
  std::string text(key_opening);
  text.append(page_key).append(key_closing);
  text.append(R"("cmd":)").append(cmd_json).append(R"(,"args":)").append(args_json).append("}");
  return text;
}

CommandRouter::CommandRouter(std::string page_key,
                             std::shared_ptr<const PermissionAuthority> authority,
                             std::vector<Plugin> plugins, CommandHandler app_handler)
    : page_key_(std::move(page_key)),
      authority_(std::move(authority)),
      plugins_(std::move(plugins)),
      app_handler_(std::move(app_handler)) {}

bool CommandRouter::carries_key(std::string_view message) const {
  if (!message.starts_with(key_opening)) return false;
  message.remove_prefix(key_opening.size());
  // Ensures the key and the closing quote-comma both fit before either substring is taken.
  if (message.size() < page_key_.size() + key_closing.size()) return false;
  return same_key(message.substr(0, page_key_.size()), page_key_) &&
         message.substr(page_key_.size()).starts_with(key_closing);
}

bool CommandRouter::route(std::string_view message, const CallerPage& caller,
                          std::optional<WindowHandle> window, CommandReply reply) const {
  // A message without the key gets neither an answer nor any handling.
  if (!carries_key(message)) return false;

  // The size is checked on the raw text before parsing, so an oversized message is never parsed.
  // The limit is shown in whole MiB, rounded down.
  if (message.size() > max_command_message_bytes) {
    reply.reject("invalid command message: larger than " +
                 std::to_string(max_command_message_bytes / (1024 * 1024)) + " MiB");
    return true;
  }
  // Depth is checked on the raw text before the parser runs, so the parser never meets deeper
  // nesting than the limit.
  if (json_nesting_exceeds(message)) {
    reply.reject("invalid command message: nested deeper than " +
                 std::to_string(max_json_nesting) + " levels");
    return true;
  }
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(message);
  } catch (const std::exception& error) {
    reply.reject(parse_failure(error));
    return true;
  }

  const nlohmann::json* cmd = member(parsed, "cmd");
  if (!cmd || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    reply.reject("invalid command message: \"cmd\" must be a non-empty string");
    return true;
  }
  const std::string& name = cmd->get_ref<const std::string&>();
  // operator[] is used only after contains has confirmed the key, so it never inserts. The pointer
  // lets the arguments be moved into the request without a copy.
  nlohmann::json* args = parsed.contains("args") ? &parsed["args"] : nullptr;
  if (!args || !args->is_object()) {
    reply.reject("invalid command message: \"args\" of " + name + " must be an object");
    return true;
  }
  // With no authority set, every well-formed command passes without a permission check.
  if (authority_) {
    if (auto granted = authority_->check(name, caller); !granted) {
      reply.reject(granted.error());
      return true;
    }
  }

  // Marked before the hand-off, so a handler that drops every copy of the reply unanswered still
  // sends the page an error.
  reply.expect_answer(name);
  hand_on(CommandRequest{name, std::move(*args), caller, std::move(window), reply});
  return true;
}

void CommandRouter::hand_on(CommandRequest request) const {
  // The name and a reply copy are kept because the request itself is moved into whichever handler
  // takes it.
  const std::string name = request.name;
  const CommandReply reply = request.reply;
  // A fault in one command answers that command and ends nothing else.
  try {
    bool taken = false;
    if (auto area = area_of(name)) {
      // The first plugin whose name equals the area gets the request; later plugins with the same
      // name are never asked.
      for (const auto& plugin : plugins_) {
        if (plugin.name == *area) {
          taken = plugin.commands(std::move(request));
          break;
        }
      }
    } else if (!name.starts_with(plugin_prefix) && app_handler_) {
      taken = app_handler_(std::move(request));
    }
    // Also covers an area that no plugin has.
    if (!taken) reply.reject(command_not_found(name));
  } catch (const std::exception& error) {
    // If the handler had already answered before throwing, this rejection is dropped, because a
    // reply answers only once.
    reply.reject("the command " + name + " failed: " + error.what());
  } catch (...) {
    reply.reject("the command " + name + " failed");
  }
}

}  // namespace sorn::shell
