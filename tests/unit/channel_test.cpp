// The one-value channel: senders on other threads racing the receive, and
// the ends a receiver can see (a value, or the channel closed).

#include "shell/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sorn::shell {
namespace {

constexpr const char* closed = "receiving on a closed channel";

// What each sender does on a thread of its own: send its value, or go
// without sending (nullopt).
struct RaceCase {
  const char* name;
  std::vector<std::optional<int>> senders;
};

class ChannelRaceTest : public ::testing::TestWithParam<RaceCase> {};

// The receive starts while the senders' threads run, so it may come before,
// between or after their sends and their ends; every order must give one
// of the values sent, or the closed channel when none was.
TEST_P(ChannelRaceTest, TheReceiverGetsOneSentValueOrHearsTheChannelClosed) {
  const auto& plan = GetParam().senders;
  std::vector<int> sent;
  for (const auto& value : plan) {
    if (value) sent.push_back(*value);
  }
  for (int round = 0; round < 200; ++round) {
    OneValueReceiver<int> receiver;
    std::vector<std::thread> threads;
    for (const auto& value : plan) {
      threads.emplace_back([sender = receiver.sender(), value] {
        if (value) sender.send(*value);
      });
    }
    auto received = receiver.receive();
    for (auto& thread : threads) thread.join();
    if (sent.empty()) {
      ASSERT_FALSE(received.ok()) << "round " << round;
      EXPECT_EQ(received.error(), closed);
    } else {
      ASSERT_TRUE(received.ok()) << "round " << round << ": " << received.error();
      EXPECT_NE(std::find(sent.begin(), sent.end(), *received), sent.end()) << *received;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Senders, ChannelRaceTest,
    ::testing::Values(RaceCase{"OneSends", {7}},
                      RaceCase{"OneGoesWithoutSending", {std::nullopt}},
                      RaceCase{"EveryCopyGoesWithoutSending", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
                      RaceCase{"OneOfManySends", {std::nullopt, std::nullopt, 5, std::nullopt}},
                      RaceCase{"ManySendAtOnce", {1, 2, 3, 4, 5, 6, 7, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Channel, TheFirstValueSentIsKept) {
  OneValueReceiver<int> receiver;
  const auto sender = receiver.sender();
  sender.send(1);
  receiver.sender().send(2);
  EXPECT_EQ(*receiver.receive(), 1);
}

TEST(Channel, AValueSentBeforeItsSenderWentIsStillReceived) {
  OneValueReceiver<std::string> receiver;
  receiver.sender().send("picked");
  auto received = receiver.receive();
  ASSERT_TRUE(received.ok()) << received.error();
  EXPECT_EQ(*received, "picked");
}

// A receiver that never made a sender cannot be sent to: it must not wait.
TEST(Channel, AReceiverWithoutSendersHearsTheChannelClosedAtOnce) {
  OneValueReceiver<int> receiver;
  auto received = receiver.receive();
  ASSERT_FALSE(received.ok());
  EXPECT_EQ(received.error(), closed);
}

}  // namespace
}  // namespace sorn::shell
