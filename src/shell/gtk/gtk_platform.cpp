#include "shell/gtk/gtk_platform.h"

#include <gtk/gtk.h>

#include "os/exit.h"
#include "shell/gtk/gtk_app.h"

namespace sorn::shell::gtk {

Result<void> GtkPlatform::run(AppParts parts, AppContext context) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return make_error("cannot open the display: GTK could not be initialised");
  }
  {
    auto app = std::make_shared<GtkApp>(std::move(parts), std::move(context));
    if (auto started = app->start(); !started) return started;
    if (auto ran = app->run(); !ran) return ran;
  }
  // The last window has closed and the application is released. Detached
  // threads and pool workers may still run, so the process ends here
  // without static destructors.
  os::exit_now(0);
}

}  // namespace sorn::shell::gtk
