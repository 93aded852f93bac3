#include "shell/acl/domain_to_ascii.h"

#include <idn2.h>

#include <memory>

namespace sorn::shell::url_detail {

namespace {

// UTS #46 as the URL standard asks for it, as far as libidn2 goes: not
// transitional ("ß" stays "ß"), NFC, no STD3 ASCII rules ("_" may stand in a
// label), joiner and bidi checks on. What libidn2 cannot switch off, so that
// such hosts fail where the standard would take them:
// - DNS lengths: labels over 63 and names over 255 octets;
// - hyphen rules in non-ASCII labels: "ab--ü", "-ü";
// - IDNA2008's code point table, stricter than UTS #46's: symbols like "☃";
// - ASCII punctuation other than "-" and "_" in a non-ASCII label, which
//   fails libidn2's own punycode round trip.
// Its bidi rule is checked within each non-ASCII label only, not across the
// whole name. ASCII labels other than "xn--" ones pass through unchecked.
constexpr int idna_flags = IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT;

struct Idn2Free {
  void operator()(char* memory) const { idn2_free(memory); }
};

char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool has_punycode_label(std::string_view domain) {
  for (std::size_t start = 0; start <= domain.size();) {
    std::size_t dot = domain.find('.', start);
    std::string_view label = domain.substr(start, dot - start);
    if (label.size() >= 4 && to_lower(label[0]) == 'x' && to_lower(label[1]) == 'n' &&
        label[2] == '-' && label[3] == '-') {
      return true;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  // For such a domain UTS #46 does nothing but lower-case it; libidn2 would
  // also apply the DNS length limits, which the URL standard leaves off.
  if (is_ascii(domain) && !has_punycode_label(domain)) {
    std::string lowered(domain);
    for (char& c : lowered) c = to_lower(c);
    return lowered;
  }
  // libidn2 reads a C string; a NUL could not stay in a domain anyway.
  if (domain.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string input(domain);
  char* output = nullptr;
  const int status = idn2_to_ascii_8z(input.c_str(), &output, idna_flags);
  std::unique_ptr<char, Idn2Free> owned(output);
  if (status != IDN2_OK || !owned) return std::nullopt;
  return std::string(owned.get());
}

}  // namespace sorn::shell::url_detail
