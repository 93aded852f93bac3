#pragma once
// The Windows title bar in the program's colours: the Desktop Window Manager
// attributes that set it, in the order they are set, and the flags of the
// frame refresh that shows them. Every number here is Windows' own.

#include <array>
#include <cstdint>

namespace sorn::title_bar {

// A Windows COLORREF: 0x00BBGGRR, red in the lowest byte.
constexpr std::uint32_t colorref(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return std::uint32_t{red} | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16;
}

// Desktop Window Manager attribute numbers (DWMWA_*).
inline constexpr std::uint32_t use_immersive_dark_mode = 20;
inline constexpr std::uint32_t border_color = 34;
inline constexpr std::uint32_t caption_color = 35;
inline constexpr std::uint32_t text_color = 36;

// The caption is the window's background colour, #FCFBF9.
inline constexpr std::uint32_t caption_colorref = colorref(0xFC, 0xFB, 0xF9);
inline constexpr std::uint32_t text_colorref = colorref(0x5E, 0x32, 0x54);
inline constexpr std::uint32_t border_colorref = colorref(0xE7, 0xE5, 0xE4);

struct AttributeSetting {
  std::uint32_t attribute;
  std::uint32_t value;  // passed to the window manager as exactly these 4 bytes
};

// Dark title bar off first, then the caption, text and border colours.
inline constexpr std::array<AttributeSetting, 4> attribute_settings{{
    {use_immersive_dark_mode, 0},
    {caption_color, caption_colorref},
    {text_color, text_colorref},
    {border_color, border_colorref},
}};

// SetWindowPos flags (SWP_*): redraw the frame without moving, sizing,
// reordering or activating the window.
inline constexpr std::uint32_t swp_nosize = 0x1;
inline constexpr std::uint32_t swp_nomove = 0x2;
inline constexpr std::uint32_t swp_nozorder = 0x4;
inline constexpr std::uint32_t swp_noactivate = 0x10;
inline constexpr std::uint32_t swp_framechanged = 0x20;
inline constexpr std::uint32_t frame_refresh_flags =
    swp_nosize | swp_nomove | swp_nozorder | swp_noactivate | swp_framechanged;

}  // namespace sorn::title_bar
