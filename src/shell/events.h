#pragma once
// Events between pages and the program.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sorn::shell {

using EventId = std::uint32_t;

// What a native listener receives: its own id and the payload as JSON text.
struct EventMessage {
  EventId id = 0;
  std::string payload;
};

// Called synchronously on the emitting thread.
using EventListener = std::function<void(EventMessage)>;

// A name is non-empty and made only of ASCII letters, digits and
// "-", "/", ":" and "_" ("host://url" passes).
bool is_valid_event_name(std::string_view name);

}  // namespace sorn::shell
