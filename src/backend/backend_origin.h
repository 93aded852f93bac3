#pragma once
// The origin of the URL that `start_backend` last returned: with the app
// pages and the two backend origins of the permission set, the pages that
// may call the program's own commands. Only a successful return of
// `start_backend` changes it; nothing a page emits does.

#include <mutex>
#include <optional>
#include <string>

#include "shell/page_origins.h"
#include "shell/window_handle.h"

namespace sorn::backend {

// Any thread.
class BackendOrigin {
 public:
  // Keeps the origin of `url`, or none when it is no http or https URL.
  void record(const std::string& url);
  std::optional<shell::PageOrigin> current() const;

 private:
  mutable std::mutex mutex_;
  std::optional<shell::PageOrigin> origin_;
};

// The one holder of the program; its lock is `last_backend_origin`'s own.
extern BackendOrigin last_backend_origin;

// After `start_backend` has returned `url`: records its origin and gives
// that origin's pages the page interface, through `window`'s application.
void backend_url_returned(const std::string& url, const shell::WindowHandle& window);

}  // namespace sorn::backend
