/*
 * Keeps each resource under a numeric id together with its web view's label and its stored type,
 * all behind one mutex; every lookup and close matches the label, and get also matches the type.
 */
#include "shell/resource_table.h"

#include <algorithm>

namespace sorn::shell {

Result<ResourceTable::Id> ResourceTable::add_any(const std::string& webview_label,
                                                 std::type_index type,
                                                 std::shared_ptr<void> resource) {
  std::lock_guard lock(mutex_);
  // The per-page count scans every entry, under the same lock as the insert, so two adds cannot
  // both pass the limit.
  auto held = std::ranges::count_if(
      entries_, [&](const auto& entry) { return entry.second.webview_label == webview_label; });
  if (static_cast<std::size_t>(held) >= max_per_webview) {
    return make_error("too many open resources: close some first");
  }
  // Ids are never reused within a run, so a stale id names nothing.
  if (next_id_ == 0) return make_error("no resource ids left");
  // After id 4294967295 is handed out, next_id_ wraps to 0 and every later add fails.
  Id id = next_id_++;
  entries_.emplace(id, Entry{webview_label, type, std::move(resource)});
  return id;
}

std::shared_ptr<void> ResourceTable::get_any(std::string_view webview_label, std::type_index type,
                                             Id id) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  // A wrong label or a wrong type answers null just as an unknown id does.
  if (it == entries_.end() || it->second.webview_label != webview_label || it->second.type != type) {
    return nullptr;
  }
  return it->second.resource;
}

bool ResourceTable::close(std::string_view webview_label, Id id) {
  std::shared_ptr<void> released;  // released after the lock
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.webview_label != webview_label) return false;
  released = std::move(it->second.resource);
  entries_.erase(it);
  return true;
}

void ResourceTable::close_all(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.webview_label == webview_label; });
}

}  // namespace sorn::shell
