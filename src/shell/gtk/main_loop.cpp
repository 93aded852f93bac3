/*
 * Boxes the callable on the heap so GLib can carry it as a pointer; it runs once on the default
 * main context, and the destroy notify deletes it.
 */
#include "shell/gtk/main_loop.h"

#include <glib.h>

namespace sorn::shell::gtk {

void post_to_main(std::function<void()> work) {
  using Work = std::function<void()>;
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

}  // namespace sorn::shell::gtk
