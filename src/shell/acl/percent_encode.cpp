/*
 * Decides whether a byte belongs to one of the URL standard's percent-encode sets and converts
 * strings to and from percent-encoded form. `in_encode_set` answers membership, `append_encoded`
 * writes one byte either as itself or as "%XX" with upper-case hex digits, and `percent_encode`
 * applies that to every byte of a string. `percent_decode` reverses the encoding using
 * `hex_digit_value`.
 */
#include "shell/acl/percent_encode.h"

#include <string_view>

namespace sorn::shell::url_detail {

namespace {

bool contains(std::string_view chars, unsigned char byte) {
  return chars.find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  // Bytes below 0x20 and above 0x7E (DEL and every non-ASCII byte) are in every set. Space is 0x20
  // and so falls outside this test, which is why each set after c0_control lists it explicitly.
  if (byte < 0x20 || byte > 0x7E) return true;
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return contains(" \"<>`", byte);
    case EncodeSet::query:
      return contains(" \"#<>", byte);
    case EncodeSet::special_query:
      return contains(" \"#<>'", byte);
    case EncodeSet::path:
      return contains(" \"#<>?^`{}", byte);
    case EncodeSet::userinfo:
      return contains(" \"#<>?^`{}/:;=@[\\]|", byte);
  }
  // Reached only for an EncodeSet value outside the enumerators, and such a byte is encoded.
  return true;
}

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  static constexpr char digits[] = "0123456789ABCDEF";
  if (!in_encode_set(byte, set)) {
    out += static_cast<char>(byte);
    return;
  }
  out += '%';
  // High nibble first, then the low one: 0xE9 gives "%E9".
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

std::string percent_encode(std::string_view input, EncodeSet set) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) append_encoded(out, static_cast<unsigned char>(c), set);
  return out;
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A '%' not followed by two hex digits is copied as it stands, so "%4G" and a trailing "%4"
    // stay literal. "%41" becomes 'A' (4 * 16 + 1 = 0x41), and the index then skips the two
    // digits.
    if (input[i] == '%' && i + 2 < input.size() && hex_digit_value(input[i + 1]) >= 0 &&
        hex_digit_value(input[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit_value(input[i + 1]) * 16 + hex_digit_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

}  // namespace sorn::shell::url_detail
