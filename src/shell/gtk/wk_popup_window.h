#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace sorn::shell::gtk {

// A plain window for a page's allowed new-window request, loading `url`.
// Its web view shares the web context (storage, app pages) but not the
// requesting view's content manager: it gets no page interface, no key and
// no command, and the opener cannot script it. It is not a shell window.
void open_popup_window(WebKitWebContext* web_context, const std::string& url);

}  // namespace sorn::shell::gtk
