#pragma once
// Owners of GLib, GObject and WebKit references: every reference the shell
// takes is released by one of these, never by a hand-written unref.

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

namespace sorn::shell::gtk {

// Sole owner of one reference, released with `Release`.
template <class T, auto Release>
struct Releaser {
  void operator()(T* pointer) const { Release(pointer); }
};
template <class T, auto Release>
using GOwned = std::unique_ptr<T, Releaser<T, Release>>;

using GCharOwned = GOwned<gchar, g_free>;
using GErrorOwned = GOwned<GError, g_error_free>;
using GBytesOwned = GOwned<GBytes, g_bytes_unref>;
using UserScriptOwned = GOwned<WebKitUserScript, webkit_user_script_unref>;

// A counted reference that copies take a reference of their own, so it can
// travel inside copyable closures.
template <class T, auto Ref, auto Unref>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller owns (a "transfer full" result).
  static GRef adopt(T* pointer) { return GRef(pointer); }
  // Takes a new reference to an object the caller only borrows.
  static GRef share(T* pointer) { return GRef(pointer ? static_cast<T*>(Ref(pointer)) : nullptr); }

  GRef(const GRef& other) : pointer_(other.pointer_ ? static_cast<T*>(Ref(other.pointer_)) : nullptr) {}
  GRef(GRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~GRef() {
    if (pointer_) Unref(pointer_);
  }

  T* get() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  explicit GRef(T* pointer) : pointer_(pointer) {}
  T* pointer_ = nullptr;
};

template <class T>
using GObjectRef = GRef<T, g_object_ref, g_object_unref>;
using ScriptMessageReplyRef =
    GRef<WebKitScriptMessageReply, webkit_script_message_reply_ref, webkit_script_message_reply_unref>;

}  // namespace sorn::shell::gtk
