#pragma once
// Objects that commands hand to pages by number (open files, images). Each
// belongs to the web view whose page made it: a page reaches only its own,
// and they are dropped when the web view shows a new document. Any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>

#include "result.h"

namespace sorn::shell {

class ResourceTable {
 public:
  using Id = std::uint32_t;

  // A page holds at most this many at once, so no page can exhaust memory
  // by opening and never closing.
  static constexpr std::size_t max_per_webview = 4096;

  template <class T>
  Result<Id> add(const std::string& webview_label, std::shared_ptr<T> resource) {
    return add_any(webview_label, std::type_index(typeid(T)), std::move(resource));
  }

  // The page's resource `id` if it is a T; nothing otherwise.
  template <class T>
  std::shared_ptr<T> get(std::string_view webview_label, Id id) const {
    return std::static_pointer_cast<T>(get_any(webview_label, std::type_index(typeid(T)), id));
  }

  // Drops the page's resource `id`; false when the page has none of that id.
  bool close(std::string_view webview_label, Id id);
  // Drops every resource of a web view.
  void close_all(std::string_view webview_label);

 private:
  struct Entry {
    std::string webview_label;
    std::type_index type;
    std::shared_ptr<void> resource;
  };

  Result<Id> add_any(const std::string& webview_label, std::type_index type,
                     std::shared_ptr<void> resource);
  std::shared_ptr<void> get_any(std::string_view webview_label, std::type_index type, Id id) const;

  mutable std::mutex mutex_;
  Id next_id_ = 1;
  std::map<Id, Entry> entries_;
};

}  // namespace sorn::shell
