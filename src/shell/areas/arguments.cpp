/*
 * Reads and checks a page command's JSON arguments and answers its reply. Each Arguments accessor
 * looks its key up through find. On absence, a wrong type or a value out of range, it returns the
 * error built by wrong, which tells a missing key apart from a wrongly typed one. An Arguments
 * keeps references into the request's args and name, so it must not outlive the request.
 */
#include "shell/areas/arguments.h"

#include <cstdint>

#include "shell/command_args.h"

namespace sorn::shell::areas {

std::string argument_error(std::string_view key, std::string_view command, std::string_view want) {
  return invalid_args(key, command, "expected " + std::string(want));
}

std::string_view command_of(std::string_view full_name) {
  auto bar = full_name.find('|');
  // A name without '|' is its own command name: "title" stays "title".
  return bar == std::string_view::npos ? full_name : full_name.substr(bar + 1);
}

Result<WindowHandle> calling_window(const CommandRequest& request) {
  if (!request.window) return make_error(not_a_webview_window(request.name));
  return *request.window;
}

void answer(const CommandReply& reply, const Result<nlohmann::json>& outcome) {
  if (outcome) {
    reply.resolve(*outcome);
  } else {
    reply.reject(outcome.error());
  }
}

void answer(const CommandReply& reply, const Result<void>& outcome) {
  if (outcome) {
    reply.resolve(nullptr);
  } else {
    reply.reject(outcome.error());
  }
}

Arguments::Arguments(const CommandRequest& request)
    : args_(request.args), command_(command_of(request.name)) {}

const nlohmann::json* Arguments::find(const char* key) const {
  // Arguments that are not a JSON object make every key read as missing.
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

Error Arguments::wrong(const char* key, std::string_view want) const {
  // A missing key is named as missing, the way the plug-ins name it.
  if (!find(key)) return make_error(invalid_args(key, command_, "missing required key " + std::string(key)));
  return make_error(argument_error(key, command_, want));
}

Result<std::string> Arguments::text(const char* key) const {
  const nlohmann::json* value = find(key);
  if (!value || !value->is_string()) return wrong(key, "a string");
  return value->get<std::string>();
}

Result<std::optional<std::string>> Arguments::optional_text(const char* key) const {
  const nlohmann::json* value = find(key);
  // Absent and null both answer an empty optional, so a page may leave the key out.
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return wrong(key, "a string or null");
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::vector<std::string>> Arguments::texts(const char* key) const {
  const nlohmann::json* value = find(key);
  if (!value || !value->is_array()) return wrong(key, "an array of strings");
  std::vector<std::string> result;
  result.reserve(value->size());
  for (const auto& item : *value) {
    // One non-string element fails the whole array.
    if (!item.is_string()) return wrong(key, "an array of strings");
    result.push_back(item.get<std::string>());
  }
  return result;
}

Result<std::int64_t> Arguments::integer(const char* key, std::int64_t min, std::int64_t max) const {
  const nlohmann::json* value = find(key);
  std::string want = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  // Unsigned values past the signed range are refused before any narrowing.
  if (!value || !value->is_number_integer()) return wrong(key, want);
  // For example 2^63 is stored unsigned and exceeds INT64_MAX, so it is refused here rather than
  // passed to get<std::int64_t>, where it would not fit.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return wrong(key, want);
  }
  auto number = value->get<std::int64_t>();
  // The bounds are inclusive: with min 0 and max 10, both 0 and 10 pass.
  if (number < min || number > max) return wrong(key, want);
  return number;
}

Result<std::vector<std::uint8_t>> Arguments::bytes(const char* key) const {
  const nlohmann::json* value = find(key);
  constexpr std::string_view want = "an array of byte values (integers from 0 to 255)";
  if (!value || !value->is_array()) return wrong(key, want);
  std::vector<std::uint8_t> result;
  result.reserve(value->size());
  for (const auto& item : *value) {
    if (!item.is_number_integer()) return wrong(key, want);
    // Compared unnarrowed: 256 or -1 must not wrap into a byte.
    bool in_range = item.is_number_unsigned() ? item.get<std::uint64_t>() <= 255
                                              : item.get<std::int64_t>() >= 0 &&
                                                    item.get<std::int64_t>() <= 255;
    if (!in_range) return wrong(key, want);
    // The element is already known to lie in 0..255, so reading it as int64_t and narrowing to a
    // byte is exact.
    result.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return result;
}

}  // namespace sorn::shell::areas
