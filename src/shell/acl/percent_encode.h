#pragma once
// Percent-encoding sets of the URL standard and the encoding and decoding
// that the URL parser and the URL-pattern canonicalisation share.

#include <string>
#include <string_view>

namespace sorn::shell::url_detail {

enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte`, percent-encoded when it is in `set`. Bytes of a multi-byte
// UTF-8 sequence are all above 0x7E and so always encoded, which makes this
// byte-wise form the same as encoding whole code points.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);
std::string percent_encode(std::string_view input, EncodeSet set);

std::string percent_decode(std::string_view input);

// Value of an ASCII hex digit, or -1.
int hex_digit_value(char c);

}  // namespace sorn::shell::url_detail
