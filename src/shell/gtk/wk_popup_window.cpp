/*
 * Builds a top-level GTK window holding a new web view, loads the URL and shows it. The view uses
 * the shared web context with a fresh user content manager of its own. The window is destroyed
 * when the page asks its view to close.
 */
#include "shell/gtk/wk_popup_window.h"

#include <gtk/gtk.h>

#include "shell/gtk/g_holders.h"

namespace sorn::shell::gtk {
namespace {

void close_window(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

}  // namespace

void open_popup_window(WebKitWebContext* web_context, const std::string& url) {
  auto own_content = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  auto* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                       "user-content-manager", own_content.get(), nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "close", G_CALLBACK(close_window), window);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
}

}  // namespace sorn::shell::gtk
