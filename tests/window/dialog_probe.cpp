// A program of the window tests: the shell with the program's real context,
// plug-ins and command dispatcher, whose app page calls `select_file` once
// the page is ready and reports the answer on standard error. While a file
// dialog is on screen it reports what the dialog offers. Lines start with
// "PROBE".
//
// Environment: PROBE_SELECT_ARGS=<json> are the arguments of the call.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "main/command_dispatcher.h"
#include "main/main_window.h"
#include "os/diagnostics.h"
#include "probe_program.h"
#include "shell/fatal.h"
#include "shell/gtk/g_holders.h"
#include "shell/plugins/dialog.h"
#include "shell/plugins/shell.h"

namespace {

using namespace sorn;

void free_list(GList* list) { g_list_free(list); }
using ListOwned = shell::gtk::GOwned<GList, free_list>;
void free_slist(GSList* list) { g_slist_free(list); }
using SListOwned = shell::gtk::GOwned<GSList, free_slist>;
using VariantOwned = shell::gtk::GOwned<GVariant, g_variant_unref>;
using VariantIterOwned = shell::gtk::GOwned<GVariantIter, g_variant_iter_free>;

// The filters as the chooser holds them: each name with its patterns.
nlohmann::json filters_of(GtkFileChooser* chooser) {
  nlohmann::json filters = nlohmann::json::array();
  SListOwned list(gtk_file_chooser_list_filters(chooser));
  for (GSList* item = list.get(); item; item = item->next) {
    VariantOwned described(
        g_variant_ref_sink(gtk_file_filter_to_gvariant(GTK_FILE_FILTER(item->data))));
    const gchar* name = nullptr;
    GVariantIter* rules_raw = nullptr;
    g_variant_get(described.get(), "(&sa(us))", &name, &rules_raw);
    VariantIterOwned rules(rules_raw);
    nlohmann::json patterns = nlohmann::json::array();
    guint32 kind = 0;
    const gchar* pattern = nullptr;
    while (g_variant_iter_next(rules.get(), "(u&s)", &kind, &pattern)) patterns.push_back(pattern);
    filters.push_back({{"name", name}, {"patterns", patterns}});
  }
  return filters;
}

// Reports each file dialog once, when it is on screen.
gboolean report_dialogs(gpointer) {
  static GtkWidget* reported = nullptr;
  ListOwned windows(gtk_window_list_toplevels());
  for (GList* item = windows.get(); item; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (!GTK_IS_FILE_CHOOSER(widget) || !gtk_widget_get_mapped(widget) || widget == reported) continue;
    reported = widget;
    GtkWindow* window = GTK_WINDOW(widget);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    const gchar* title = gtk_window_get_title(window);
    nlohmann::json report{
        {"xid", gdk_x11_window_get_xid(gtk_widget_get_window(widget))},
        {"title", title ? title : ""},
        {"transient_for_window", gtk_window_get_transient_for(window) != nullptr},
        {"action", gtk_file_chooser_get_action(chooser)},
        {"select_multiple", static_cast<bool>(gtk_file_chooser_get_select_multiple(chooser))},
        {"filters", filters_of(chooser)}};
    os::eprint_line("PROBE-DIALOG " + report.dump());
  }
  return G_SOURCE_CONTINUE;
}

bool probe_commands(shell::CommandRequest request) {
  if (request.name != "probe_report") return command_dispatcher(std::move(request));
  os::eprint_line("PROBE " + shell::to_json_text(request.args));
  request.reply.resolve(nullptr);
  return true;
}

Result<void> probe_setup(shell::ApplicationHandle& app) {
  auto window = create_main_window(app);
  if (!window) shell::fatal_main_thread("failed to create main window: " + window.error());
  const char* args = std::getenv("PROBE_SELECT_ARGS");
  std::string call = R"JS(
(async () => {
  let answer;
  try { answer = { ok: await window.__SORN__.core.invoke('select_file', ARGS) }; }
  catch (error) { answer = { err: error }; }
  await window.__SORN__.core.invoke('probe_report', { page: 'select', answer });
})();)JS";
  call.replace(call.find("ARGS"), 4, args ? args : "{}");
  (void)window->listen("frontend-ready", [window = *window, call](shell::EventMessage) {
    (void)window.eval(call);
  });
  g_timeout_add(50, report_dialogs, nullptr);
  return {};
}

}  // namespace

int main() { sorn::window_test::run_probe_program(probe_commands, probe_setup); }
