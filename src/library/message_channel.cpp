// The message channel between running programs, on files of this user.
//
// A channel file holds a header line, the message's stamp (unique per sent message), the
// byte length of the channel's name, the name itself (UTF-8; the file name is only a hash
// of it) and the message (UTF-8) to the end of the file.
#include "library/message_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/binding.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/procedures.h"
#include "library/families.h"

namespace orv {
namespace {

// Every channel file must begin with exactly this line. readChannelFile refuses any file that does
// not, so a stray file in the folder is never taken for a message.
constexpr std::string_view kHeader = "orvanta-message 1\n";
// Longer messages are refused rather than cut.
constexpr size_t kMaxMessageBytes = 1 << 20;
// poll reads the channel file no more often than this, so a script that delivers events very often
// still opens the file at most about a hundred times a second.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// A folder that is ours alone: a real folder (not a link), owned by us, closed to others.
bool folderIsSafe(const std::string& folder, Text& problem) {
  // lstat is used rather than stat, so a symbolic link in the folder's place is seen as a link and
  // refused by the S_ISDIR test rather than followed.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    problem = fromUtf8(folder + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    problem = fromUtf8(folder) + u" はフォルダではありません。";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    problem = fromUtf8(folder) + u" は他のユーザーのフォルダです。";
    return false;
  }
  // The 077 mask covers every group and other permission bit. A folder made with mode 0700 passes,
  // while one with 0755 fails.
  if ((st.st_mode & 077) != 0) {
    problem = fromUtf8(folder) + u" は他のユーザーにも開かれています。";
    return false;
  }
  return true;
}

// A message file we may read: a regular file of ours that nobody else can read or write.
bool fileIsSafe(const struct stat& st) {
  // The size bound is the message limit plus 4096 bytes for the header, stamp, length line and
  // channel name. A larger file is refused without being read.
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
         static_cast<size_t>(st.st_size) <= kMaxMessageBytes + 4096;
}

// The channel name is hashed only to make a file name. Two names with the same hash share one
// file, which is why receive also compares the name stored inside it.
uint64_t nameHash(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// A stamp is made of the process id, wall-clock nanoseconds and a per-process counter. The pid
// keeps the stamps of different programs apart, and the counter keeps apart two sends of one
// program within the same nanosecond.
std::string newStamp() {
  static unsigned long counter = 0;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(::getpid()) + "-" +
         std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) + "-" +
         std::to_string(++counter);
}

// A write may take only part of the bytes or be interrupted by a signal. The loop resumes after
// what was taken and retries on EINTR; on any other error it returns false with errno left as
// write set it.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

struct ChannelFile {
  std::string stamp;
  std::string channel;
  std::string message;
};

// Reads a channel file; nullopt when it is missing, unsafe or not a message file.
std::optional<ChannelFile> readChannelFile(const std::string& path) {
  // O_NOFOLLOW refuses a link in the file's place, and O_NONBLOCK keeps the open from waiting if
  // the path is a FIFO. fstat and fileIsSafe then turn away anything that is not a private regular
  // file.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string bytes;
  if (::fstat(fd, &st) == 0 && fileIsSafe(st)) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // If the read stops early, only the bytes actually read are parsed.
    bytes.resize(got);
  }
  ::close(fd);
  std::string_view rest = bytes;
  // When fstat or fileIsSafe failed, bytes is still empty, so this check returns nullopt.
  if (!rest.starts_with(kHeader)) return std::nullopt;
  rest.remove_prefix(kHeader.size());
  auto line = [&rest]() -> std::optional<std::string> {
    size_t end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string out(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    return out;
  };
  ChannelFile file;
  auto stamp = line();
  auto length = line();
  if (!stamp || !length || stamp->empty() || length->empty()) return std::nullopt;
  char* end = nullptr;
  // The whole length line must be a number, and the name may not run past the end of the file. For
  // "S\n5\nhelloHi" after the header, the stamp is S, the channel "hello" and the message "Hi".
  unsigned long n = std::strtoul(length->c_str(), &end, 10);
  if (*end != '\0' || n > rest.size()) return std::nullopt;
  file.stamp = *stamp;
  file.channel = std::string(rest.substr(0, n));
  file.message = std::string(rest.substr(n));
  return file;
}

MessageChannel* channelOf(Orv& engine) {
  // engine.messageChannel may hold another kind of event source. dynamic_cast then gives null,
  // which the commands treat as no channel opened.
  return dynamic_cast<MessageChannel*>(engine.messageChannel.get());
}

// "「通信」を受信手順へ「名前」で開始": opens the channel.
void CommandStart(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  Text what = trim(record.object);
  // Only "通信", bare or in 「」, is handled here; any other object of "開始" is ignored silently.
  if (what != u"通信" && what != u"「通信」") return;
  Text procedure = trim(record.target);
  Text channel = Evaluate(engine, BindExtra(record, {u"で"})[0]);
  Text problem;
  // The folder is checked, and made if missing, before the channel exists, so an unusable folder
  // is reported at start.
  if (!ChannelFolder(problem)) {
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error,
                ErrorDetailText(ErrorDetail::ChannelNotStarted, problem));
    return;
  }
  // An open channel is reused, keeping its last message. On the same channel it also keeps its
  // last stamp, so the message already seen is not delivered again.
  if (MessageChannel* open = channelOf(engine))
    open->reopen(std::move(channel), std::move(procedure));
  else
    engine.messageChannel =
        std::make_shared<MessageChannel>(std::move(channel), std::move(procedure));
}

// "「こんにちは」を送信".
void CommandSend(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  MessageChannel* channel = channelOf(engine);
  if (!channel) {
    engine.ui.messageBox(u"Orvantaプログラム間通信が有効ではありません。", engine.title,
                         MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  // The text comes from the object, else from the "と" argument, and is evaluated before sending.
  Text text = record.object.empty() ? BindExtra(record, {u"と"})[0] : record.object;
  Text problem = channel->send(Evaluate(engine, text));
  if (!problem.empty()) ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error, problem);
}

void FunctionChannelMessage(Orv& engine, Text& result, const Text&) {
  MessageChannel* channel = channelOf(engine);
  // Before a channel is opened the function gives empty text.
  result = channel ? channel->lastMessage() : Text();
}

}  // namespace

std::optional<std::string> ChannelFolder(Text& problem) {
  std::string folder;
  // XDG_RUNTIME_DIR is used only when it is an absolute path. mkdir failing with EEXIST is
  // accepted, because folderIsSafe then checks whatever is already there.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/')
    folder = std::string(runtime) + "/orvanta-channels";
  else
    folder = "/tmp/orvanta-" + std::to_string(::geteuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = fromUtf8(folder + ": " + std::strerror(errno));
    return std::nullopt;
  }
  if (!folderIsSafe(folder, problem)) return std::nullopt;
  return folder;
}

std::string ChannelFilePath(const std::string& folder, TextView channel) {
  // "channel-", 16 hex digits and the terminator need 25 bytes, well within the 40 here.
  char name[40];
  std::snprintf(name, sizeof name, "channel-%016llx",
                static_cast<unsigned long long>(nameHash(toUtf8(channel))));
  return folder + "/" + name;
}

MessageChannel::MessageChannel(Text channel, Text procedure)
    : channel_(std::move(channel)), procedure_(std::move(procedure)) {}

void MessageChannel::reopen(Text channel, Text procedure) {
  // Switching to another name forgets the stamp, so a message already in the new channel's file is
  // delivered at the next read. Keeping the same name keeps the stamp, so that message is not
  // delivered again.
  if (channel != channel_) lastStamp_.clear();
  channel_ = std::move(channel);
  procedure_ = std::move(procedure);
}

Text MessageChannel::send(TextView message) {
  std::string bytes = toUtf8(message);
  if (bytes.size() > kMaxMessageBytes) return u"プログラム間メッセージが長すぎます。";
  Text problem;
  auto folder = ChannelFolder(problem);
  if (!folder) return u"プログラム間メッセージを送れません。" + problem;
  const std::string target = ChannelFilePath(*folder, channel_);
  const std::string stamp = newStamp();
  // The message is written under a temporary name opened with O_EXCL and then renamed over the
  // channel file. A reader therefore sees either the whole old file or the whole new one, never a
  // half-written file.
  const std::string temporary = *folder + "/.sending-" + stamp;
  const std::string name = toUtf8(channel_);
  std::string content(kHeader);
  content += stamp + "\n" + std::to_string(name.size()) + "\n" + name + bytes;

  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fromUtf8(temporary + ": " + std::strerror(errno));
  bool written = writeAll(fd, content);
  // errno is saved right after writing because close may change it. A close failure after a good
  // write becomes the reported error instead.
  int savedErrno = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    savedErrno = errno;
  }
  // On any failure the temporary file is removed. When the write had succeeded, the failure was
  // the rename, so the rename's errno is reported.
  if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
    if (written) savedErrno = errno;
    ::unlink(temporary.c_str());
    return fromUtf8(target + ": " + std::strerror(savedErrno));
  }
  // Our own message is not delivered back to us.
  lastStamp_ = stamp;
  return {};
}

void MessageChannel::poll(Orv& engine) {
  auto now = std::chrono::steady_clock::now();
  // lastPoll_ starts at the clock's epoch, so the first poll reads the file at once.
  if (now - lastPoll_ < kPollInterval) return;
  lastPoll_ = now;
  receive(engine);
}

bool MessageChannel::receive(Orv& engine) {
  Text problem;
  auto folder = ChannelFolder(problem);
  if (!folder) return false;
  auto file = readChannelFile(ChannelFilePath(*folder, channel_));
  // Nothing happens when the file is missing or unsafe, or holds the stamp seen last (including
  // our own send). Nothing happens either when the file belongs to another channel name with the
  // same hash.
  if (!file || file->stamp == lastStamp_ || file->channel != toUtf8(channel_)) return false;
  // Remembered before the procedure runs, so a wait inside it does not deliver it again.
  lastStamp_ = file->stamp;
  lastMessage_ = fromUtf8(file->message);
  // With no procedure, the message is only stored for "プログラム間メッセージ".
  if (!procedure_.empty()) RunProcedureIfExists(engine, procedure_, kNoObject);
  return true;
}

void BindMessageChannel(Orv& engine) {
  BindCommands(engine, {{u"開始", CommandStart}, {u"送信", CommandSend}});
  BindFunctions(engine, {{u"プログラム間メッセージ", FunctionChannelMessage}});
}

}  // namespace orv
