// The shell's theme step on a real GTK window: a theme that is already in
// effect is left alone, since setting it again reloads the whole theme.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <vector>

#include "shell/gtk/gtk_window.h"

namespace {

using sorn::shell::Theme;
using sorn::shell::gtk::apply_theme;

bool prefers_dark(GtkSettings* settings) {
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

TEST(ThemeTest, OnlyAChangedThemeIsSet) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkSettings* settings = gtk_widget_get_settings(window);
  int sets = 0;
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer count) { ++*static_cast<int*>(count); }),
                   &sets);
  // Start from the light theme whatever the machine's settings say.
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
  sets = 0;

  struct Step {
    Theme theme;
    bool dark_after;
    int sets_after;
  } steps[] = {
      {Theme::Light, false, 0},  // already light: no reload
      {Theme::Dark, true, 1},
      {Theme::Dark, true, 1},    // asked again: no reload
      {Theme::Light, false, 2},
  };
  for (const auto& step : steps) {
    apply_theme(GTK_WINDOW(window), step.theme);
    EXPECT_EQ(prefers_dark(settings), step.dark_after);
    EXPECT_EQ(sets, step.sets_after);
  }
  g_signal_handlers_disconnect_by_data(settings, &sets);
  gtk_widget_destroy(window);
}

}  // namespace
