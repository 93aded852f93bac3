#pragma once
// The shell's own event commands, "plugin:event|...": a page's listeners and
// its emissions.

#include <memory>

#include "shell/event_hub.h"
#include "shell/plugin.h"
#include "shell/task_pool.h"

namespace sorn::shell::areas {

// listen {event, handler} answers the listener's id; unlisten {event,
// eventId} removes one of the calling page's own listeners; emit {event,
// payload} and emit_to {target, event, payload} emit. An emission that a
// native listener hears runs on a worker of `tasks`, and the page hears back
// once the listeners have returned; any other is emitted and answered on the
// spot.
Plugin event_area(std::shared_ptr<EventHub> events, std::shared_ptr<TaskPool> tasks);

}  // namespace sorn::shell::areas
