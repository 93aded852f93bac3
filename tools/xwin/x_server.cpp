/*
 * Implements XServer over one Xlib display connection, which the constructor opens, the destructor
 * closes and every method shares. find_window polls every 50 ms until its deadline, each time
 * walking the window tree from the root and matching titles and process ids read through the
 * property helpers. capture measures the window, fetches a ZPixmap image and converts each pixel
 * to RGB by the image's channel masks; icons walks the packed _NET_WM_ICON list. Server errors are
 * swallowed by a handler installed at connect time, so each call reports failure through its own
 * return value.
 */
#include "tools/xwin/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

namespace sorn::xwin {
namespace {

// Windows may vanish while we look at them; Xlib's default handler would end
// the process on the resulting BadWindow. Each call checks its own status.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Releases memory Xlib allocated, such as property data and the child list from XQueryTree.
struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

// XDestroyImage is a macro, so it cannot be named as a deleter itself.
struct XImageDeleter {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// Scales one colour channel picked out by `mask` to 0..255.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // A zero mask has no bits to shift by, so the channel reads as 0.
  if (mask == 0) return 0;
  // For a mask of 0xF800, countr_zero is 11 and maximum is 31; a value of 31 maps to 255 and 16 to
  // 131.
  const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
  const unsigned long maximum = mask >> std::countr_zero(mask);
  return static_cast<std::uint8_t>(value * 255 / maximum);
}

// One fetched property: format is the item width in bits and length the count of items.
struct Property {
  int format = 0;
  unsigned long length = 0;
  std::unique_ptr<unsigned char, XFreeDeleter> data;
};

std::optional<Property> read_property(Display* display, Window window, const char* name, Atom type,
                                      long max_items = 1024) {
  Atom actual_type = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  Property property;
  // Reads up to max_items 32-bit units from offset 0 without deleting the property; anything
  // beyond is left unread. A fetch that hands back no data yields nothing.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, max_items, False,
                         type, &actual_type, &property.format, &property.length, &remaining,
                         &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  property.data.reset(data);
  return property;
}

std::optional<std::string> text_property(Display* display, Window window, const char* name) {
  auto property = read_property(display, window, name, AnyPropertyType);
  // Only 8-bit items are taken as text, so length counts bytes.
  if (!property || property->format != 8) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(property->data.get()), property->length);
}

std::optional<long> cardinal_property(Display* display, Window window, const char* name) {
  auto property = read_property(display, window, name, XA_CARDINAL);
  // Exactly one 32-bit item is accepted, as a process id property holds.
  if (!property || property->format != 32 || property->length != 1) return std::nullopt;
  // Xlib hands 32-bit items back as longs.
  return *reinterpret_cast<const long*>(property->data.get());
}

}  // namespace

XServer::XServer() {
  // Checked first so the message names the missing variable rather than a failed connection.
  if (std::getenv("DISPLAY") == nullptr) throw std::runtime_error("DISPLAY is not set");
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) throw std::runtime_error("cannot open the X display");
  // The handler is process-wide, not tied to this connection.
  XSetErrorHandler(ignore_x_error);
}

XServer::~XServer() { XCloseDisplay(display_); }

std::optional<WindowId> XServer::find_window(const std::string& title, std::optional<pid_t> pid,
                                             std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Searching before the deadline check means a zero timeout still searches once.
    if (auto found = search(DefaultRootWindow(display_), title, pid)) return found;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Depth first, so a client window inside a window manager's frame is found too.
std::optional<WindowId> XServer::search(WindowId parent, const std::string& title,
                                        std::optional<pid_t> pid) {
  Window root = 0;
  Window parent_of_parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // A window that vanished since it was listed fails here and its subtree is skipped.
  if (XQueryTree(display_, parent, &root, &parent_of_parent, &children, &count) == 0) {
    return std::nullopt;
  }
  std::unique_ptr<Window, XFreeDeleter> owned_children(children);
  for (unsigned int i = 0; i < count; ++i) {
    const Window child = children[i];
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, child, &attributes) == 0) continue;
    // Unmapped windows are skipped together with their subtrees, since the recursion below is
    // never reached for them.
    if (attributes.map_state != IsViewable) continue;
    auto name = text_property(display_, child, "_NET_WM_NAME");
    if (!name) name = text_property(display_, child, "WM_NAME");
    const auto window_pid = cardinal_property(display_, child, "_NET_WM_PID");
    // A window without _NET_WM_PID still matches when a pid is asked for; an unnamed window never
    // matches, as an empty optional compares unequal to any string.
    if (name == title && (!pid || !window_pid || *window_pid == *pid)) return child;
    // A child's subtree is searched before its later siblings, so the first match in depth-first
    // order wins.
    if (auto found = search(child, title, pid)) return found;
  }
  return std::nullopt;
}

std::optional<WindowSize> XServer::size(WindowId window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return std::nullopt;
  return WindowSize{attributes.width, attributes.height};
}

Result<void> XServer::send_close_request(WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // WM_PROTOCOLS data carries the protocol atom first, then a timestamp.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window; success means
  // only that it was sent, not that the window acted on it.
  if (XSendEvent(display_, window, False, NoEventMask, &event) == 0) {
    return make_error("cannot send the close request");
  }
  // Waits until the server has handled the request, so a short-lived tool does not exit with it
  // unsent.
  XSync(display_, False);
  return {};
}

Result<RgbImage> XServer::capture(WindowId window) {
  const auto window_size = size(window);
  if (!window_size) return make_error("the window is gone");
  std::unique_ptr<XImage, XImageDeleter> image(XGetImage(
      display_, window, 0, 0, window_size->width, window_size->height, AllPlanes, ZPixmap));
  if (!image) return make_error("cannot read the window's pixels");
  // Takes the image's own dimensions rather than the earlier measurement.
  RgbImage rgb{image->width, image->height, {}};
  // Three bytes per pixel: a 300 by 200 window reserves 180000 bytes.
  rgb.pixels.reserve(static_cast<std::size_t>(rgb.width) * rgb.height * 3);
  for (int y = 0; y < rgb.height; ++y) {
    for (int x = 0; x < rgb.width; ++x) {
      const unsigned long pixel = XGetPixel(image.get(), x, y);
      rgb.pixels.push_back(channel(pixel, image->red_mask));
      rgb.pixels.push_back(channel(pixel, image->green_mask));
      rgb.pixels.push_back(channel(pixel, image->blue_mask));
    }
  }
  return rgb;
}

std::vector<WindowIcon> XServer::icons(WindowId window) {
  // Large enough for every icon size a toolkit sets.
  constexpr long max_items = 1 << 20;
  std::vector<WindowIcon> result;
  auto property = read_property(display_, window, "_NET_WM_ICON", XA_CARDINAL, max_items);
  if (!property || property->format != 32) return result;
  // Xlib hands 32-bit items back as longs: width, height, then the pixels.
  const auto* items = reinterpret_cast<const long*>(property->data.get());
  // Each image needs two items for width and height; a list 2,2,p,p,p,p,1,1,q yields a 2 by 2 icon
  // from items 2 to 5, then a 1 by 1 icon from item 8.
  for (unsigned long at = 0; at + 2 <= property->length;) {
    WindowIcon icon{static_cast<int>(items[at]), static_cast<int>(items[at + 1]), {}};
    const unsigned long count = static_cast<unsigned long>(icon.width) * icon.height;
    at += 2;
    // A non-positive size or an image running past the data stops the walk, keeping the icons read
    // so far.
    if (icon.width <= 0 || icon.height <= 0 || at + count > property->length) break;
    for (unsigned long i = 0; i < count; ++i) {
      icon.argb.push_back(static_cast<std::uint32_t>(items[at + i]));
    }
    at += count;
    result.push_back(std::move(icon));
  }
  return result;
}

}  // namespace sorn::xwin
