#pragma once
// A channel that carries one value from whoever holds a sender to the one
// receiver, which makes the senders. The receive blocks until the value comes, and fails once every
// sender is gone without sending, so a callback that is dropped uncalled
// cannot leave its receiver waiting for ever. Any thread.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "result.h"

namespace sorn::shell {

namespace channel_detail {

template <class T>
struct State {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<T> value;
  int senders = 0;
};

}  // namespace channel_detail

// Copies count as senders of their own; the first value sent is kept.
template <class T>
class OneValueSender {
 public:
  explicit OneValueSender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  OneValueSender(const OneValueSender& other) : OneValueSender(other.state_) {}
  OneValueSender& operator=(const OneValueSender&) = delete;
  ~OneValueSender() {
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0) state_->changed.notify_all();
  }

  void send(T value) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->value) state_->value.emplace(std::move(value));
    state_->changed.notify_all();
  }

 private:
  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
class OneValueReceiver {
 public:
  OneValueReceiver() : state_(std::make_shared<channel_detail::State<T>>()) {}

  // A new sender of this channel.
  OneValueSender<T> sender() const { return OneValueSender<T>(state_); }

  // Waits, without a time limit, for the value; fails with "receiving on a
  // closed channel" when every sender has gone without sending.
  Result<T> receive() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->value || state_->senders == 0; });
    if (!state_->value) return make_error("receiving on a closed channel");
    return std::move(*state_->value);
  }

 private:
  std::shared_ptr<channel_detail::State<T>> state_;
};

}  // namespace sorn::shell
