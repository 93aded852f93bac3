/*
 * Keeps the origin of the URL the backend last returned, behind a mutex, and gives that origin the
 * page interface. Parsing happens before the lock is taken, so the lock covers only the swap of
 * the stored value.
 */
#include "backend/backend_origin.h"

#include "shell/acl/url.h"
#include "shell/application.h"

namespace sorn::backend {

BackendOrigin last_backend_origin;

void BackendOrigin::record(const std::string& url) {
  std::optional<shell::PageOrigin> origin;
  // A URL that fails to parse still replaces the stored origin, leaving none.
  if (auto parsed = shell::parse_url(url)) origin = shell::web_origin_of(*parsed);
  std::lock_guard lock(mutex_);
  origin_ = std::move(origin);
}

std::optional<shell::PageOrigin> BackendOrigin::current() const {
  std::lock_guard lock(mutex_);
  return origin_;
}

void backend_url_returned(const std::string& url, const shell::WindowHandle& window) {
  last_backend_origin.record(url);
  auto parsed = shell::parse_url(url);
  auto app = window.app_handle();
  if (parsed && app) app->core().open_page_interface_to(*parsed);
}

}  // namespace sorn::backend
