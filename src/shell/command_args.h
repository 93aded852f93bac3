#pragma once
// Reading a command's named arguments, and the shell's wording for the
// arguments and callers it refuses. Every command of an area reads its
// arguments this way, so pages see one style of error.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"

namespace sorn::shell {

// "invalid args `key` for command `command`: detail".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail);

// The refusal of a command whose caller is not a shell web-view window.
std::string not_a_webview_window(std::string_view command);

// The argument `key` of `args`, or null when `args` lacks it.
const nlohmann::json* argument(const nlohmann::json& args, const char* key);

// Typed reads. A missing key or a JSON null gives the absent value (or
// `fallback`); any other value of the wrong type fails with invalid_args.
Result<std::string> required_string(const nlohmann::json& args, const char* key,
                                    std::string_view command);
Result<std::optional<std::string>> optional_string(const nlohmann::json& args, const char* key,
                                                   std::string_view command);
Result<bool> optional_bool(const nlohmann::json& args, const char* key, std::string_view command,
                           bool fallback);
// A JSON array of integers from 0 to 255.
Result<std::vector<std::uint8_t>> required_bytes(const nlohmann::json& args, const char* key,
                                                 std::string_view command);

// The bytes as a JSON array of numbers, written straight to text.
std::string bytes_json_text(const std::vector<std::uint8_t>& bytes);

}  // namespace sorn::shell
