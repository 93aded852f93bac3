/*
 * Reads typed values from a command's JSON argument object and words every refusal the same way.
 * argument finds a key, and the typed readers build on it: optional readers treat a missing key or
 * null as absent, and any other wrong type becomes the invalid_args text. bytes_json_text goes the
 * other way, writing bytes out as JSON text without building a value tree.
 */
#include "shell/command_args.h"

namespace sorn::shell {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(detail);
}

std::string not_a_webview_window(std::string_view command) {
  return "command `" + std::string(command) + "` must be called from a web-view window";
}

const nlohmann::json* argument(const nlohmann::json& args, const char* key) {
  // When args is not an object, every key reads as missing instead of find being applied to an
  // array or scalar.
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

Result<std::string> required_string(const nlohmann::json& args, const char* key,
                                    std::string_view command) {
  const nlohmann::json* value = argument(args, key);
  // Only a truly missing key gets this message. A key present as null fails the next check as
  // "expected a string", because a required string has no absent value.
  if (!value) return make_error(invalid_args(key, command, "missing required key " + std::string(key)));
  if (!value->is_string()) return make_error(invalid_args(key, command, "expected a string"));
  return value->get<std::string>();
}

Result<std::optional<std::string>> optional_string(const nlohmann::json& args, const char* key,
                                                   std::string_view command) {
  const nlohmann::json* value = argument(args, key);
  // A missing key and an explicit null both give an empty optional.
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return make_error(invalid_args(key, command, "expected a string"));
  return std::optional<std::string>(value->get<std::string>());
}

Result<bool> optional_bool(const nlohmann::json& args, const char* key, std::string_view command,
                           bool fallback) {
  const nlohmann::json* value = argument(args, key);
  // Missing or null gives the caller's fallback; for example, fallback true with {"flag": null}
  // answers true.
  if (!value || value->is_null()) return fallback;
  if (!value->is_boolean()) return make_error(invalid_args(key, command, "expected a boolean"));
  return value->get<bool>();
}

Result<std::vector<std::uint8_t>> required_bytes(const nlohmann::json& args, const char* key,
                                                 std::string_view command) {
  const nlohmann::json* value = argument(args, key);
  const char* const want = "expected an array of byte values (integers from 0 to 255)";
  if (!value || !value->is_array()) return make_error(invalid_args(key, command, want));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value->size());
  for (const auto& element : *value) {
    // For example, [0, 255] is accepted, while [256], [-1], [1.5] or ["a"] fail the whole read at
    // the first bad element.
    if (!element.is_number_integer() || element.get<std::int64_t>() < 0 ||
        element.get<std::int64_t>() > 255) {
      return make_error(invalid_args(key, command, want));
    }
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::int64_t>()));
  }
  return bytes;
}

std::string bytes_json_text(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  // Reserves up to three digits and a comma per byte plus the brackets; for example, {1, 200} is
  // written as "[1,200]".
  text.reserve(bytes.size() * 4 + 2);
  text.push_back('[');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) text.push_back(',');
    text.append(std::to_string(bytes[i]));
  }
  text.push_back(']');
  return text;
}

}  // namespace sorn::shell
