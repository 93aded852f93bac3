/*
 * Serves the program's embedded pages through a WebKit custom scheme. Registration passes the
 * asset table as the handler's user data. Each request looks its path up in that table and answers
 * either the page as HTML or a not-found error.
 */
#include "shell/gtk/wk_app_scheme.h"

#include <string>

#include "shell/gtk/g_holders.h"

namespace sorn::shell::gtk {
namespace {

void serve_app_page(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const EmbeddedAssetTable*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto page = load_app_page(assets, path ? path : "");
  if (!page) {
    GErrorOwned error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no app page for %s", path));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The page text is moved into a heap string, and the GBytes takes over its lifetime. The bytes'
  // free function deletes the string when the last reference to the bytes goes, so the stream
  // reads the page without another copy.
  auto* text = new std::string(std::move(*page));
  GBytesOwned bytes(g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text));
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  // No content security policy is added to the program's own pages.
  webkit_uri_scheme_request_finish(request, stream.get(),
                                   static_cast<gint64>(g_bytes_get_size(bytes.get())), "text/html");
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const EmbeddedAssetTable& assets) {
  webkit_web_context_register_uri_scheme(context, app_scheme, serve_app_page,
                                         const_cast<EmbeddedAssetTable*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
  webkit_security_manager_register_uri_scheme_as_local(security, app_scheme);
}

}  // namespace sorn::shell::gtk
