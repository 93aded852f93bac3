/*
 * One shared object per type, kept under a mutex; get answers null for a type never managed.
 */
#pragma once
// Typed state that plug-ins keep on the running application.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace sorn::shell {

class StateRegistry {
 public:
  template <class T>
  void manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    // Keyed by the static type T: a later manage of the same T replaces the earlier one, and
    // manage<Derived> is not found by get<Base>.
    states_[std::type_index(typeid(T))] = std::move(state);
  }

  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace sorn::shell
