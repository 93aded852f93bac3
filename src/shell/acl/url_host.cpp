/*
 * The URL standard's host parser, returning hosts in their serialised form. `parse_host` sends
 * bracketed input to IPv6 parsing and the host text of non-special schemes to opaque-host
 * checking. Any other host is percent-decoded, passed through `domain_to_ascii`, checked for
 * forbidden code points and, when its last label looks numeric, parsed as IPv4. IPv4 results come
 * out as dotted decimal, and IPv6 results as bracketed lower-case hex with the longest zero run
 * written as "::".
 */
#include "shell/acl/url_host.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "shell/acl/domain_to_ascii.h"
#include "shell/acl/percent_encode.h"

namespace sorn::shell::url_detail {

namespace {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  // Domains also exclude every control byte, '%' and DEL, which opaque hosts may contain.
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

bool is_hex_digit(char c) { return hex_digit_value(c) >= 0; }

// Always yields at least one part: "" gives [""], "a." gives ["a", ""], and "a..b" gives ["a", "",
// "b"].
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = input.find('.', start);
    parts.push_back(input.substr(start, dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Large values saturate: anything above 2^32 fails later either way.
constexpr std::uint64_t saturated = std::uint64_t{1} << 40;

// A "0x" prefix means hex and a leading "0" means octal: "0x1F" is 31, "017" is 15, and "0" stays
// decimal 0. A bare "0x" is 0, since no digits remain.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_hex_digit(c)) {
      digit = hex_digit_value(c);
    } else if (c >= '0' && c < '0' + (radix == 8 ? 8 : 10)) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // Capping at 2^40 keeps repeated multiplication from overflowing 64 bits.
    if (value > saturated) value = saturated;
  }
  return value;
}

// One trailing dot is ignored, so "1.2.3." checks "3". A last label of all decimal digits counts
// even when it is too large, so such a host then fails in `parse_ipv4` rather than passing as a
// domain.
bool ends_in_a_number(std::string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  // Every number but the last must fit in one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills all remaining bytes. With n numbers it must be below 2^(8*(5-n)): below
  // 256 for four numbers, below 65536 for three, and below 2^32 for one.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t pointer = 0;
  auto c = [&](std::size_t at) -> int { return at < input.size() ? input[at] : -1; };

  // A leading ':' must begin "::", which marks piece 0 as the compression point.
  if (c(pointer) == ':') {
    if (c(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++piece_index;
  }
  while (c(pointer) != -1) {
    if (piece_index == 8) return std::nullopt;
    if (c(pointer) == ':') {
      // A second "::" fails.
      if (compress != -1) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // Reads at most four hex digits into one piece.
    while (length < 4 && c(pointer) != -1 && is_hex_digit(input[pointer])) {
      value = value * 16 + hex_digit_value(input[pointer]);
      ++pointer;
      ++length;
    }
    if (c(pointer) == '.') {
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (c(pointer) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (c(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (c(pointer) < '0' || c(pointer) > '9') return std::nullopt;
        while (c(pointer) >= '0' && c(pointer) <= '9') {
          int number = input[pointer] - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // Each dotted number fills one byte of the piece, and the piece index advances after the
        // second and fourth numbers.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (c(pointer) == ':') {
      ++pointer;
      // A trailing single ':', as in "1::2:", fails.
      if (c(pointer) == -1) return std::nullopt;
    } else if (c(pointer) != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    // Moves the pieces written after "::" to the end: "1::2" is read as [1, 2, 0, ...] with
    // compress 1, and one swap gives [1, 0, 0, 0, 0, 0, 0, 2].
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is written as "::".
  int compress = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      compress = i;
      best_length = j - i;
    }
    i = (j == i) ? i + 1 : j;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // At index 0 the full "::" is written. Anywhere else the preceding piece has already written
      // one ':'. So [0, 0, 0, 0, 0, 0, 0, 1] gives "[::1]".
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    // Hex digits are written without leading zeros, and a zero piece becomes "0".
    for (unsigned v = address[i]; ; v >>= 4) {
      piece.insert(piece.begin(), digits[v & 0xF]);
      if (v < 16) break;
    }
    out += piece;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

std::optional<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return percent_encode(input, EncodeSet::c0_control);
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  // Opaque hosts are only checked and control-encoded, never percent-decoded or lower-cased.
  if (is_opaque) return parse_opaque_host(input);

  auto domain = domain_to_ascii(percent_decode(input));
  if (!domain || domain->empty()) return std::nullopt;
  for (char c : *domain) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // A host whose last label looks numeric must be valid IPv4, or the host fails.
  if (ends_in_a_number(*domain)) return parse_ipv4(*domain);
  return domain;
}

}  // namespace sorn::shell::url_detail
