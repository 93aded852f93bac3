/*
 * Starts the program on the GTK platform; diagnostics are enabled only when guarding the standard
 * streams succeeds.
 */
#include "main/app_main.h"
#include "os/diagnostics.h"
#include "os/standard_streams.h"
#include "shell/gtk/gtk_platform.h"

int main() {
  sorn::os::set_diagnostics_enabled(sorn::os::guard_standard_streams());
  sorn::shell::gtk::GtkPlatform platform;
  sorn::app_main(platform);
}
