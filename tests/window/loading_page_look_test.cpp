// The loading page as the user sees it in the real program, with no backend
// beside it so that the page stays: its colours where they belong, and the
// window's icon.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/window/harness/icon_file.h"
#include "tests/window/harness/pixels.h"
#include "tests/window/harness/window_test.h"

namespace sorn::window_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto window_timeout = 30s;
constexpr auto look_timeout = 30s;

constexpr Rgb background_colour{0xfd, 0xfb, 0xf7};
constexpr Rgb letter_highlight_colour{0xfd, 0xe2, 0xe4};
constexpr Rgb text_colour{0x33, 0x33, 0x33};
constexpr Rgb track_colour{0xee, 0xea, 0xe3};
constexpr Rgb bar_colour{0x8a, 0x4b, 0x7c};
// Small: the colours are looked for inside shapes, where font smoothing does not reach.
constexpr int tolerance = 3;

// The smallest region holding every pixel of `colour` inside `within`.
std::optional<Region> bounds_of(const xwin::RgbImage& image, Region within, Rgb colour) {
  within = clamped(image, within);
  std::optional<Region> bounds;
  for (int y = within.top; y < within.bottom; ++y) {
    for (int x = within.left; x < within.right; ++x) {
      if (!near(image, x, y, colour, tolerance)) continue;
      if (!bounds) bounds = Region{x, y, x + 1, y + 1};
      bounds = Region{std::min(bounds->left, x), std::min(bounds->top, y),
                      std::max(bounds->right, x + 1), std::max(bounds->bottom, y + 1)};
    }
  }
  return bounds;
}

struct LoadingPageLook {
  bool background_at_corners = false;
  bool letter_highlight = false;
  bool logo_text = false;
  bool track = false;
  bool bar = false;

  bool complete() const {
    return background_at_corners && letter_highlight && logo_text && track && bar;
  }
};

// Regions rather than fixed pixels: fonts, and so the layout's heights, differ
// between machines.
LoadingPageLook look_of(const xwin::RgbImage& image) {
  LoadingPageLook look;
  const int w = image.width;
  const int h = image.height;
  constexpr int corner = 16;
  look.background_at_corners = true;
  for (const Region square :
       {Region{0, 0, corner, corner}, Region{w - corner, 0, w, corner},
        Region{0, h - corner, corner, h}, Region{w - corner, h - corner, w, h}}) {
    look.background_at_corners &= count_near(image, square, background_colour, tolerance) == corner * corner;
  }

  const auto highlight = bounds_of(image, {w / 4, 0, 3 * w / 4, h / 2}, letter_highlight_colour);
  if (!highlight) return look;
  look.letter_highlight = true;
  // The logo's letters stand on the highlight's rows, on either side of it.
  look.logo_text =
      count_near(image,
                 {highlight->left - 120, highlight->top, highlight->right + 120, highlight->bottom},
                 text_colour, tolerance) >= 20;
  // The column is at most 400 px wide; the bar comes below the logo and the subtitle.
  const Region below_logo{w / 2 - 210, highlight->bottom, w / 2 + 210, highlight->bottom + 250};
  look.track = count_near(image, below_logo, track_colour, tolerance) >= 40;
  look.bar = count_near(image, below_logo, bar_colour, tolerance) >= 10;
  return look;
}

class LoadingPageLookTest : public WindowTest {
 protected:
  // A copy of the program in a folder of its own, with no backend to find.
  ChildProcess& launch_sorn_without_backend() {
    const fs::path folder = temp_dir() / "app";
    fs::create_directories(folder);
    fs::copy_file(SORN_PROGRAM, folder / "sorn");
    return launch({.program = folder / "sorn"});
  }

};

TEST_F(LoadingPageLookTest, ShowsBackgroundLogoAndMovingBarInTheirColours) {
  auto& sorn = launch_sorn_without_backend();
  const auto window = x_server().find_window("Sorn", sorn.pid(), window_timeout);
  ASSERT_TRUE(window) << "no window titled \"Sorn\" appeared";
  ASSERT_TRUE(sorn.wait_for_line("Frontend ready, starting backend...", window_timeout))
      << "the loading page never announced itself";

  // The bar slides out of the track for a moment of every pass; a few
  // captures make sure one of them shows it.
  LoadingPageLook look;
  capture_until(*window, look_timeout, "loading-page.png", [&](const xwin::RgbImage& image) {
    look = look_of(image);
    return look.complete();
  });
  EXPECT_TRUE(look.background_at_corners) << "background #fdfbf7 missing at a corner";
  EXPECT_TRUE(look.letter_highlight) << "no #fde2e4 letter highlight in the upper middle";
  EXPECT_TRUE(look.logo_text) << "no #333333 logo text beside the highlight";
  EXPECT_TRUE(look.track) << "no #eeeae3 bar track below the logo";
  EXPECT_TRUE(look.bar) << "no #8a4b7c bar below the logo";
}

TEST_F(LoadingPageLookTest, WindowIconIsTheProgramsThirtyTwoPixelImage) {
  const auto expected = read_rgba_png(SORN_ICON_32);
  ASSERT_TRUE(expected) << "cannot read " << SORN_ICON_32;
  auto& sorn = launch_sorn_without_backend();
  const auto window = x_server().find_window("Sorn", sorn.pid(), window_timeout);
  ASSERT_TRUE(window) << "no window titled \"Sorn\" appeared";

  const auto icon = compare_window_icon(x_server(), *window, *expected, look_timeout);
  ASSERT_EQ(icon.images, 1u) << "expected exactly one _NET_WM_ICON image";
  ASSERT_TRUE(icon.same_size) << "the icon is not " << expected->width << " x " << expected->height;
  EXPECT_EQ(icon.differing_pixels, 0) << "pixels of the window icon differ from " << SORN_ICON_32;
  EXPECT_GT(icon.transparent_in_file, 0) << SORN_ICON_32 << " has no transparent pixel to keep";
  EXPECT_EQ(icon.transparent_in_window, icon.transparent_in_file) << "transparency was lost";
}

}  // namespace
}  // namespace sorn::window_test
