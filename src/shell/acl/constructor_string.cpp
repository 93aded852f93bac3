// The URL Pattern Standard's constructor-string parser: splits a pattern
// such as "http://127.0.0.1:5001/*" into its component pattern strings.

#include <initializer_list>

#include "shell/acl/pattern_canonicalize.h"
#include "shell/acl/pattern_component.h"
#include "shell/acl/pattern_tokenizer.h"
#include "shell/acl/url_pattern.h"

namespace sorn::shell {

namespace {

using pattern_detail::Token;
using pattern_detail::TokenType;

// One state per component, plus init before any protocol is seen and done after the end token.
enum class State { init, protocol, authority, username, password, hostname, port, pathname, search, hash, done };

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  // Each pass resets token_increment_ to 1. change_state and rewind set it to 0, so the token
  // where a component starts is read again in the new state rather than skipped.
  Result<UrlPatternInit> run() {
    while (token_index_ < tokens_.size()) {
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::end) {
        if (state_ == State::init) {
          rewind();
          if (is_hash_prefix()) {
            change_state(State::hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else {
            change_state(State::pathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::authority) {
          rewind_and_set_state(State::hostname);
          token_index_ += token_increment_;
          continue;
        }
        change_state(State::done, 0);
        break;
      }
      // Tokens inside "{...}" are passed over, so a ":" or "/" in a group never ends a component.
      if (is_group_open()) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (is_group_close()) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      if (!step()) return make_error(error_);
      token_index_ += token_increment_;
    }
    // A host without a port stands for the default port only.
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  bool step() {
    switch (state_) {
      case State::init:
        // A ":" proves there is a protocol, so scanning restarts at the first token in the
        // protocol state.
        if (is_protocol_suffix()) rewind_and_set_state(State::protocol);
        break;
      case State::protocol:
        if (is_protocol_suffix()) {
          if (!compute_protocol_matches_special_scheme()) return false;
          // "//" after the ":" leads to the authority, and all three tokens are skipped. A special
          // scheme goes there even without the slashes; any other protocol goes on to the
          // pathname.
          State next = State::pathname;
          std::size_t skip = 1;
          if (next_is_authority_slashes()) {
            next = State::authority;
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next = State::authority;
          }
          change_state(next, skip);
        }
        break;
      case State::authority:
        // The authority state only looks ahead. An "@" rewinds to read a username, while a path,
        // search or hash start rewinds to read a hostname.
        if (is_identity_terminator()) {
          rewind_and_set_state(State::username);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::hostname);
        }
        break;
      case State::username:
        if (is_password_prefix()) {
          change_state(State::password, 1);
        } else if (is_identity_terminator()) {
          change_state(State::hostname, 1);
        }
        break;
      case State::password:
        if (is_identity_terminator()) change_state(State::hostname, 1);
        break;
      case State::hostname:
        // Counting brackets keeps the colons of "[::1]" from being taken as a port prefix.
        if (is_ipv6_open()) {
          ++hostname_ipv6_bracket_depth_;
        } else if (is_ipv6_close()) {
          --hostname_ipv6_bracket_depth_;
        } else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
          change_state(State::port, 1);
        } else if (is_pathname_start()) {
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::port:
        if (is_pathname_start()) {
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::pathname:
        if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::search:
        if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done:
        break;
    }
    return true;
  }

  std::optional<std::string>* component(State state) {
    switch (state) {
      case State::protocol: return &result_.protocol;
      case State::username: return &result_.username;
      case State::password: return &result_.password;
      case State::hostname: return &result_.hostname;
      case State::port: return &result_.port;
      case State::pathname: return &result_.pathname;
      case State::search: return &result_.search;
      case State::hash: return &result_.hash;
      default: return nullptr;
    }
  }

  static bool is_one_of(State state, std::initializer_list<State> states) {
    for (State s : states) {
      if (s == state) return true;
    }
    return false;
  }

  // Stores the text of the state being left before the delimiter is skipped, so "http" is stored
  // without its ":".
  void change_state(State new_state, std::size_t skip) {
    if (auto* slot = component(state_)) *slot = make_component_string();
    if (state_ != State::init && new_state != State::done) {
      using enum State;
      if (is_one_of(state_, {protocol, authority, username, password}) &&
          is_one_of(new_state, {port, pathname, search, hash}) && !result_.hostname) {
        result_.hostname = "";
      }
      if (is_one_of(state_, {protocol, authority, username, password, hostname, port}) &&
          is_one_of(new_state, {search, hash}) && !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if (is_one_of(state_, {protocol, authority, username, password, hostname, port, pathname}) &&
          new_state == hash && !result_.search) {
        result_.search = "";
      }
    }
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // Look-ahead past the list gives the last token. In "http:", checking for "//" reads beyond the
  // ":" safely.
  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  // Only literal characters count as delimiters, so a named group such as ":id" or a "*" never
  // splits components. Invalid characters count too, since lenient tokenizing keeps them.
  bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_character ||
           token.type == TokenType::invalid_character;
  }

  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, "/") &&
           is_non_special_pattern_char(token_index_ + 2, "/");
  }
  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, "["); }
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, "]"); }
  bool is_group_open() const { return tokens_[token_index_].type == TokenType::open; }
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::close; }

  // "?" is a search prefix unless it is a modifier of the token before it.
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, "?")) return true;
    if (tokens_[token_index_].value != "?") return false;
    // A "?" that is not a plain character is a modifier token; at the very start there is nothing
    // for it to modify.
    if (token_index_ == 0) return true;
    TokenType previous = safe_token(token_index_ - 1).type;
    return previous != TokenType::name && previous != TokenType::regexp &&
           previous != TokenType::close && previous != TokenType::asterisk;
  }

  // Token indexes are offsets into `input_`. The text runs from the component's first token up to,
  // but not including, the current one.
  std::string make_component_string() const {
    std::size_t start = safe_token(component_start_).index;
    std::size_t end = tokens_[token_index_].index;
    return std::string(input_.substr(start, end - start));
  }

  bool compute_protocol_matches_special_scheme() {
    auto protocol = pattern_detail::Component::compile(make_component_string(),
                                                       pattern_detail::canonicalize_protocol,
                                                       pattern_detail::default_options);
    if (!protocol) {
      error_ = protocol.error();
      return false;
    }
    // This decides whether the authority is entered without "//" and whether a missing pathname
    // becomes "/".
    protocol_matches_special_scheme_ = pattern_detail::matches_special_scheme(*protocol);
    return true;
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  int hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::init;
  std::string error_;
};

}  // namespace

// Tokenizes leniently, so characters that are not pattern syntax become tokens instead of failing
// here.
Result<UrlPatternInit> parse_constructor_string(std::string_view input,
                                                std::optional<std::string_view> base_url) {
  auto tokens = pattern_detail::tokenize(input, pattern_detail::TokenizePolicy::lenient);
  if (!tokens) return Error{tokens.error()};
  auto init = ConstructorStringParser(input, std::move(*tokens)).run();
  // The base URL is only recorded, and only when parsing succeeds.
  if (init && base_url) init->base_url = std::string(*base_url);
  return init;
}

}  // namespace sorn::shell
