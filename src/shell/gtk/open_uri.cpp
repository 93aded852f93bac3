/*
 * Asks GIO to open a URL with the desktop's default handler, turning any GError into the program's
 * error text and freeing it.
 */
#include <gio/gio.h>

#include "shell/platform.h"

namespace sorn::shell {

Result<void> open_with_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return make_error(message);
  }
  return {};
}

}  // namespace sorn::shell
