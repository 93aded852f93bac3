#pragma once
// The system's file dialog on GTK: a GtkFileChooserNative attached to no
// window.

#include "shell/file_dialog.h"

namespace sorn::shell::gtk {

// Any thread: shows the dialog from the main loop and returns at once.
// `answer` is called on the main loop with the picked paths, or with
// nothing when the user cancels or closes the dialog.
void show_file_dialog(FileDialogRequest request, FileDialogAnswer answer);

}  // namespace sorn::shell::gtk
