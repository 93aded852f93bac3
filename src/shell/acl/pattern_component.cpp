#include "shell/acl/pattern_component.h"

#include <algorithm>
#include <memory>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace sorn::shell::pattern_detail {

namespace {

// Options that bring PCRE2 close to an ECMAScript regexp with the "u" flag:
// "[^]" is any character, "$" only the end, "\u{...}" a code point.
constexpr std::uint32_t compile_options = PCRE2_UTF | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_ALT_BSUX |
                                          PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C;

// Wildcard-heavy patterns compile to regexps that backtrack without end on
// some inputs ("*" fifty times before "app", tested against "https"). A
// match that takes more steps than this counts as no match: no pattern can
// stall the thread that checks a URL, and no undecided URL is granted.
constexpr std::uint32_t match_step_limit = 100'000;

struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

// One for every match: PCRE2 only reads a match context.
pcre2_match_context* bounded_match_context() {
  static const std::unique_ptr<pcre2_match_context, MatchContextDeleter> context = [] {
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> made(
        pcre2_match_context_create(nullptr));
    if (made) pcre2_set_match_limit(made.get(), match_step_limit);
    return made;
  }();
  return context.get();
}

std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  pcre2_get_error_message(code, buffer, sizeof buffer);
  return reinterpret_cast<const char*>(buffer);
}

}  // namespace

struct Component::Code {
  explicit Code(pcre2_code* compiled) : code(compiled) {}
  ~Code() { pcre2_code_free(code); }
  Code(const Code&) = delete;
  Code& operator=(const Code&) = delete;
  pcre2_code* code;
};

Result<Component> Component::compile(std::string_view input, EncodingCallback encode,
                                     const PatternOptions& options) {
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return Error{parts.error() + " in \"" + std::string(input) + "\""};
  auto [regexp, names] = generate_regexp(*parts, options);

  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_compile_extra_options(context, PCRE2_EXTRA_ALT_BSUX);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regexp.data()), regexp.size(),
                                   compile_options, &error, &offset, context);
  pcre2_compile_context_free(context);
  if (!code) {
    return make_error("invalid regular expression in \"" + std::string(input) +
                      "\": " + pcre2_message(error));
  }
  auto shared = std::make_shared<const Code>(code);

  // A regexp group may hold only non-capturing groups; a named capture such
  // as "((?<x>a))" would shift every group value after it.
  std::uint32_t captures = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  if (captures != names.size()) {
    return make_error("capturing group inside a regexp group in \"" + std::string(input) + "\"");
  }

  Component component;
  component.code_ = std::move(shared);
  component.pattern_string_ = generate_pattern_string(*parts, options);
  component.regexp_ = std::move(regexp);
  component.names_ = std::move(names);
  component.has_regexp_groups_ = std::any_of(parts->begin(), parts->end(), [](const Part& part) {
    return part.type == PartType::regexp;
  });
  return component;
}

std::optional<Component::GroupValues> Component::exec(std::string_view input) const {
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_->code, nullptr);
  if (!data) return std::nullopt;
  pcre2_match_context* context = bounded_match_context();
  if (!context) {
    pcre2_match_data_free(data);
    return std::nullopt;
  }
  const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(),
                             0, 0, data, context);
  std::optional<GroupValues> values;
  if (rc > 0) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    values.emplace();
    for (std::size_t group = 1; group <= names_.size(); ++group) {
      PCRE2_SIZE start = ovector[2 * group], end = ovector[2 * group + 1];
      if (static_cast<int>(group) >= rc || start == PCRE2_UNSET) {
        values->emplace_back(std::nullopt);
      } else {
        values->emplace_back(std::string(input.substr(start, end - start)));
      }
    }
  }
  pcre2_match_data_free(data);
  return values;
}

bool Component::test(std::string_view input) const {
  // Every page command from a remote page tests eight components, so the
  // test keeps one match block per thread instead of allocating one per
  // call. With room for the whole match only, PCRE2 answers 0 for a match
  // whose groups did not fit, and a negative code for no match.
  struct MatchData {
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    ~MatchData() { pcre2_match_data_free(data); }
  };
  thread_local const MatchData match;
  pcre2_match_context* context = bounded_match_context();
  if (!match.data || !context) return exec(input).has_value();
  return pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(), 0, 0,
                     match.data, context) >= 0;
}

bool matches_special_scheme(const Component& protocol) {
  for (const char* scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.test(scheme)) return true;
  }
  return false;
}

}  // namespace sorn::shell::pattern_detail
