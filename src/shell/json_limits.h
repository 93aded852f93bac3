#pragma once
// Bounds on JSON text from pages, checked before anything recursive (the
// parser's value tree, copies, serialisation) touches it.

#include <cstddef>
#include <string_view>

namespace sorn::shell {

// A page command's whole message. Large enough for file contents sent as
// arrays of numbers, small enough that no page can exhaust memory with one.
inline constexpr std::size_t max_command_message_bytes = 64 * 1024 * 1024;

// Arrays and objects nested deeper than this are refused. Page commands and
// event payloads need a handful of levels; 128 leaves room for any real
// payload while every recursive walk of a value stays shallow.
inline constexpr std::size_t max_json_nesting = 128;

// Whether arrays and objects in `text` nest deeper than `limit`, counting
// brackets outside strings. Linear, with no recursion; the text need not be
// valid JSON.
bool json_nesting_exceeds(std::string_view text, std::size_t limit = max_json_nesting);

}  // namespace sorn::shell
