// The message channel between running programs: programs that opened the same channel
// exchange texts. Each channel is one file in a folder of this user alone; a sender
// replaces the file by an atomic rename, and receivers poll it whenever the script waits,
// running their receiving procedure once for every new message. Only files of this user,
// closed to everyone else, are read.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/engine.h"
#include "util/text.h"

namespace orv {

// The folder of every channel of this user: a folder "orvanta-channels" in
// XDG_RUNTIME_DIR, else /tmp/orvanta-UID; made with mode 0700 when missing. nullopt (and
// `problem` says why) when it is not a folder of this user closed to everyone else.
std::optional<std::string> ChannelFolder(Text& problem);

// The path of a channel's file inside `folder`.
std::string ChannelFilePath(const std::string& folder, TextView channel);

class MessageChannel : public Orv::EventSource {
 public:
  MessageChannel(Text channel, Text procedure);

  // Switches to another channel and receiving procedure.
  void reopen(Text channel, Text procedure);
  // Sends a message; "" when it was sent, else why not.
  Text send(TextView message);
  // Reads the channel at most every few milliseconds, however often events are delivered.
  void poll(Orv& engine) override;
  // Reads the channel now: a new message becomes the last one and the receiving procedure
  // runs. True when a message arrived.
  bool receive(Orv& engine);

  const Text& lastMessage() const { return lastMessage_; }
  const Text& channel() const { return channel_; }

 private:
  Text channel_;
  Text procedure_;
  Text lastMessage_;
  std::string lastStamp_;  // the stamp of the last message seen (or sent by us)
  std::chrono::steady_clock::time_point lastPoll_{};
};

// Binds "開始", "送信" and "プログラム間メッセージ".
void BindMessageChannel(Orv& engine);

}  // namespace orv
