// A GTK module that window tests load into the unchanged program through
// GTK_MODULES: it runs the test's scripts in the main window's page, as
// that page's own script would run, and writes what each came to on
// standard error. With it a test plays a page that floods the command
// channel or calls a command at a moment the test picks, also in the
// loading page built into the program.
//
// The test writes script n (1, 2, ...) as "<n>.js" into the folder named by
// SORN_TEST_PAGE_SCRIPTS, complete when it first exists. The script is the
// body of an async function, which gets the web view's address as
// `view_uri` (where the window went, also when that page failed to load and
// the document is an error page); the module awaits it and writes one line,
// "PAGE-SCRIPT <n> <json>" with the value it returned, or
// "PAGE-SCRIPT <n> error <text>" when it threw or its page went away.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "shell/gtk/g_holders.h"

namespace {

using sorn::shell::gtk::GCharOwned;
using sorn::shell::gtk::GErrorOwned;
using sorn::shell::gtk::GObjectRef;
using GListOwned = sorn::shell::gtk::GOwned<GList, g_list_free>;

constexpr guint poll_interval_ms = 20;

struct ScriptFolder {
  std::filesystem::path path;
  int next = 1;
};

// One write, so that the line stays whole among the program's own lines.
void write_line(const std::string& text) {
  const std::string line = text + "\n";
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

WebKitWebView* web_view_in(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GListOwned children(gtk_container_get_children(GTK_CONTAINER(widget)));
  for (GList* child = children.get(); child != nullptr; child = child->next) {
    if (auto* view = web_view_in(GTK_WIDGET(child->data))) return view;
  }
  return nullptr;
}

// The web view of the first top-level window that has one; the program
// under test shows a single window. Nothing in a process without windows,
// such as the web engine's own helpers.
WebKitWebView* main_web_view() {
  GListOwned windows(gtk_window_list_toplevels());
  for (GList* window = windows.get(); window != nullptr; window = window->next) {
    if (auto* view = web_view_in(GTK_WIDGET(window->data))) return view;
  }
  return nullptr;
}

void report_result(GObject* source, GAsyncResult* result, gpointer data) {
  const std::string prefix = "PAGE-SCRIPT " + std::to_string(GPOINTER_TO_INT(data)) + " ";
  GError* raw_error = nullptr;
  auto value = GObjectRef<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(source), result, &raw_error));
  GErrorOwned error(raw_error);
  if (!value) {
    write_line(prefix + "error " + (error ? error->message : "no value"));
    return;
  }
  GCharOwned json(jsc_value_to_json(value.get(), 0));
  write_line(prefix + (json ? json.get() : "null"));
}

gboolean run_next_script(gpointer data) {
  auto* folder = static_cast<ScriptFolder*>(data);
  WebKitWebView* view = main_web_view();
  if (view == nullptr) return G_SOURCE_CONTINUE;
  const auto path = folder->path / (std::to_string(folder->next) + ".js");
  std::ifstream file(path);
  if (!file) return G_SOURCE_CONTINUE;
  const std::string body{std::istreambuf_iterator<char>(file), {}};
  const char* uri = webkit_web_view_get_uri(view);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "view_uri", "s", uri != nullptr ? uri : "");
  // The call takes the floating reference of the arguments.
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr,
                                                 nullptr, report_result,
                                                 GINT_TO_POINTER(folder->next));
  ++folder->next;
  return G_SOURCE_CONTINUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  const char* folder = g_getenv("SORN_TEST_PAGE_SCRIPTS");
  if (folder == nullptr || *folder == '\0') return;
  // Lives as long as the process; the timeout keeps it.
  g_timeout_add(poll_interval_ms, run_next_script, new ScriptFolder{folder});
}
