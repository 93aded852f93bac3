#include "shell/gtk/wk_popup_window.h"

namespace sorn::shell::gtk {
namespace {

void show_window(WebKitWebView* view, gpointer window) {
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  if (geometry.width > 0 && geometry.height > 0) {
    gtk_window_set_default_size(GTK_WINDOW(window), geometry.width, geometry.height);
  }
  gtk_widget_show_all(GTK_WIDGET(window));
}

void close_window(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

}  // namespace

GtkWidget* open_popup_window(WebKitWebView* requesting) {
  WebKitUserContentManager* own_content = webkit_user_content_manager_new();
  auto* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", requesting,
                                       "user-content-manager", own_content, nullptr));
  g_object_unref(own_content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(show_window), window);
  g_signal_connect(view, "close", G_CALLBACK(close_window), window);
  return view;
}

}  // namespace sorn::shell::gtk
