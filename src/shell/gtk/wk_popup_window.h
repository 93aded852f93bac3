#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace sorn::shell::gtk {

// A plain window for a page's allowed new-window request: its web view is
// related to the requesting one (the page can script its popup) but has a
// content manager of its own with no script and no message handler, so it
// gets no page interface, no key and no command. It is not a shell window.
GtkWidget* open_popup_window(WebKitWebView* requesting);

}  // namespace sorn::shell::gtk
