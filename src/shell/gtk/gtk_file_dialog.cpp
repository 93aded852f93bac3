/*
 * Shows GTK's native file chooser for a FileDialogRequest and hands the chosen paths to the
 * caller's answer. The public entry posts the work to the main loop, where show_on_main builds the
 * chooser, sets its action, filters and start location, and connects on_response with a heap
 * ShownDialog that GLib deletes when the handler is disconnected. On any response, on_response
 * moves the answer and the dialog reference out, disconnects, and then calls the answer with the
 * accepted paths or with nullopt.
 */
#include "shell/gtk/gtk_file_dialog.h"

#include <gtk/gtk.h>

#include <memory>
#include <system_error>

#include "shell/gtk/g_holders.h"
#include "shell/gtk/main_loop.h"

namespace sorn::shell::gtk {
namespace {

namespace fs = std::filesystem;
using Picked = std::optional<std::vector<fs::path>>;

// g_slist_free_full frees each filename with g_free and then the list itself, which is how the
// list from gtk_file_chooser_get_filenames must be released.
void free_filename_list(GSList* list) { g_slist_free_full(list, g_free); }
using FilenameListOwned = GOwned<GSList, free_filename_list>;

// A dialog on screen and its answer, owned by the response handler's
// closure: GLib frees it when the handler is disconnected.
struct ShownDialog {
  GObjectRef<GtkFileChooserNative> native;
  FileDialogAnswer answer;
};

// Save wins: a Save request with `directory` set still gets the save action, and only for other
// kinds does `directory` choose folder selection over opening files.
GtkFileChooserAction action_of(const FileDialogRequest& request) {
  if (request.kind == FileDialogRequest::Kind::Save) return GTK_FILE_CHOOSER_ACTION_SAVE;
  return request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
}

// Each extension becomes the pattern "*." + extension, exactly as given.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  // Filters are added in the request's order; e.g. {name "Images", extensions {"png", "jpg"}}
  // gives one filter with the patterns "*.png" and "*.jpg", and an empty extension list gives a
  // filter with no pattern.
  for (const auto& wanted : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();  // floating: the chooser sinks it
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const auto& extension : wanted.extensions) {
      gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// is_directory with an error_code reports false rather than throwing for a missing or unreadable
// path, so such a path falls through to the Save or Open branch; e.g. Save with
// "/home/u/report.txt" opens in "/home/u" and suggests "report.txt".
void start_at(GtkFileChooser* chooser, const FileDialogRequest& request) {
  if (!request.default_path) return;
  const fs::path& path = *request.default_path;
  std::error_code error;
  if (fs::is_directory(path, error)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (request.kind == FileDialogRequest::Kind::Save) {
    // A bare name such as "report.txt" has no parent path, so the chooser keeps its own folder and
    // only the name is suggested.
    if (path.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  } else {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

// An accepted dialog that yields no filenames answers nullopt, the same as a cancel.
Picked picked_paths(GtkFileChooser* chooser) {
  std::vector<fs::path> paths;
  FilenameListOwned names(gtk_file_chooser_get_filenames(chooser));
  for (GSList* item = names.get(); item; item = item->next) {
    paths.emplace_back(static_cast<const char*>(item->data));
  }
  if (paths.empty()) return std::nullopt;
  return paths;
}

// Any response other than ACCEPT, such as cancel or the dialog being closed, leaves `picked`
// empty. Both members are moved out before the disconnect because disconnecting runs the closure's
// notifier, which deletes ShownDialog; the answer runs only after that.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* shown = static_cast<ShownDialog*>(data);
  FileDialogAnswer answer = std::move(shown->answer);
  // Held until this handler returns; then the dialog is released.
  GObjectRef<GtkFileChooserNative> native = std::move(shown->native);
  Picked picked;
  if (response == GTK_RESPONSE_ACCEPT) picked = picked_paths(GTK_FILE_CHOOSER(dialog));
  g_signal_handlers_disconnect_by_data(dialog, data);  // `shown` is gone from here on
  if (answer) answer(std::move(picked));
}

// Runs on the main loop only. A null title and null button labels leave GTK's defaults in place.
void show_on_main(const FileDialogRequest& request, FileDialogAnswer answer) {
  const char* title = request.title ? request.title->c_str() : nullptr;
  // No parent: the dialog belongs to no window.
  auto native = GObjectRef<GtkFileChooserNative>::adopt(
      gtk_file_chooser_native_new(title, nullptr, action_of(request), nullptr, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native.get());
  gtk_file_chooser_set_select_multiple(chooser, request.multiple);
  add_filters(chooser, request.filters);
  start_at(chooser, request);

  // release() hands ownership to the signal closure, and the lambda is its destroy notifier;
  // ShownDialog's copy of the dialog reference is what outlives `native` here once this function
  // returns.
  auto shown = std::make_unique<ShownDialog>(ShownDialog{native, std::move(answer)});
  g_signal_connect_data(native.get(), "response", G_CALLBACK(on_response), shown.release(),
                        [](gpointer data, GClosure*) { delete static_cast<ShownDialog*>(data); },
                        GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native.get()));
}

}  // namespace

// The posted closure is not mutable, so `answer` is copied into show_on_main rather than moved;
// this function returns before the dialog appears.
void show_file_dialog(FileDialogRequest request, FileDialogAnswer answer) {
  post_to_main([request = std::move(request), answer = std::move(answer)] {
    show_on_main(request, answer);
  });
}

}  // namespace sorn::shell::gtk
