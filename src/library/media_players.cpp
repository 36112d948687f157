// The silent player, the MIDI file player and the lengths read from sound file headers.
#include "library/media_players.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "library/midi_output.h"
#include "util/midi_file.h"

namespace orv {

// Every timeline reads the same function-local clock, created on the first call, so all media
// share one time base.
int64_t MediaTimeline::now() const {
  static SystemMusicClock clock;
  return clock.now();
}

int64_t MediaTimeline::elapsed() const {
  // Clock time since the last start, scaled by the speed and truncated: 1000 ms of clock at speed
  // 1.5 gives 1500 ms of medium.
  return static_cast<int64_t>(static_cast<double>(now() - startedAt_) * speed_);
}

void MediaTimeline::setSpeed(double speed) {
  // Rebasing makes the new speed apply only from now on: after 2000 ms at speed 1 from 0,
  // switching to 2 without it would make position() jump from 2000 to 4000.
  if (mode_ == MediaPlayer::Mode::Playing) {  // the place reached so far stays
    origin_ = position();
    startedAt_ = now();
  }
  speed_ = speed;
}

void MediaTimeline::play(std::optional<int64_t> from, std::optional<int64_t> to) {
  // With no start point, a playing medium goes on from where it is, and a stopped or paused one
  // starts from the origin that stop(), pause() or seek() left.
  if (from)
    origin_ = std::clamp<int64_t>(*from, 0, length_);
  else if (mode_ == MediaPlayer::Mode::Playing)
    origin_ = position();
  // When it starts at the end with repeat off, mode() stops it at once; with repeat on, the first
  // pass is empty and position() runs from 0 (origin 5000 of 5000: (played - 0) % 5000).
  if (origin_ >= length_ && !from) origin_ = length_;
  // An absent or negative end plays to the length, and any other end is kept between the start and
  // the length: with length 5000 and origin 1000, an end of 500 becomes 1000, so nothing plays.
  end_ = to && *to >= 0 ? std::clamp<int64_t>(*to, origin_, length_) : length_;
  startedAt_ = now();
  mode_ = MediaPlayer::Mode::Playing;
}

void MediaTimeline::stop() {
  // Only the position is kept; resume() does nothing from Stopped, so only play() starts it again.
  origin_ = position();
  mode_ = MediaPlayer::Mode::Stopped;
}

void MediaTimeline::pause() {
  // This calls mode() rather than reading mode_, so a medium that has already passed its end is
  // stopped, not paused.
  if (mode() != MediaPlayer::Mode::Playing) return;
  origin_ = position();
  mode_ = MediaPlayer::Mode::Paused;
}

void MediaTimeline::resume() {
  if (mode_ != MediaPlayer::Mode::Paused) return;
  // The origin that pause() stored stays, and only the clock is restarted, so the paused time does
  // not count.
  startedAt_ = now();
  mode_ = MediaPlayer::Mode::Playing;
}

void MediaTimeline::seek(int64_t milliseconds) {
  origin_ = std::clamp<int64_t>(milliseconds, 0, length_);
  // Seeking stops even a playing medium; play() without a start point then begins at the new
  // place.
  mode_ = MediaPlayer::Mode::Stopped;
}

void MediaTimeline::setRepeat(bool on) {
  // position() splits the elapsed time into passes from origin_ and startedAt_, so turning repeat
  // on or off mid-pass would reinterpret the time already played without this rebase.
  if (mode_ == MediaPlayer::Mode::Playing) {  // keep the place it has reached
    origin_ = position();
    startedAt_ = now();
  }
  repeat_ = on;
}

MediaPlayer::Mode MediaTimeline::mode() {
  // The switch to Stopped happens here, on the next query, not at the moment the end is passed.
  // With repeat on and a positive length, playing never stops by itself.
  if (mode_ == MediaPlayer::Mode::Playing && !(repeat_ && length_ > 0) &&
      origin_ + elapsed() >= end_) {
    origin_ = end_;
    mode_ = MediaPlayer::Mode::Stopped;
  }
  return mode_;
}

int64_t MediaTimeline::position() {
  if (mode_ != MediaPlayer::Mode::Playing) return origin_;
  const int64_t played = elapsed();
  const int64_t firstPass = end_ - origin_;
  // With origin 3000, end 4000 and played 500, this gives 3500. Without repeat, the position never
  // goes past end_.
  if (!repeat_ || length_ <= 0 || played < firstPass) return std::min(origin_ + played, end_);
  // With origin 3000, end 5000, length 5000 and played 4500: firstPass is 2000, and (4500 - 2000)
  // % 5000 gives 2500. Later passes ignore end_.
  return (played - firstPass) % length_;  // later passes run from 0 to the length
}

namespace {

// Every call goes to the timeline; the volume is only stored and reported back.
class SilentPlayer : public MediaPlayer {
 public:
  explicit SilentPlayer(int64_t length) : timeline_(length) {}
  void play(std::optional<int64_t> from, std::optional<int64_t> to) override {
    timeline_.play(from, to);
  }
  void stop() override { timeline_.stop(); }
  void pause() override { timeline_.pause(); }
  void resume() override { timeline_.resume(); }
  void seek(int64_t ms) override { timeline_.seek(ms); }
  void setRepeat(bool on) override { timeline_.setRepeat(on); }
  Mode mode() override { return timeline_.mode(); }
  int64_t position() override { return timeline_.position(); }
  int64_t length() override { return timeline_.length(); }
  // Nothing is heard at any volume; the speed changes how soon it ends.
  bool setVolume(double level) override {
    volume_ = level;
    return true;
  }
  bool setSpeed(double speed) override {
    // The timeline's speed sets how soon mode() reports the end.
    timeline_.setSpeed(speed);
    speed_ = speed;
    return true;
  }
  double volume() override { return volume_; }
  double speed() override { return speed_; }

 private:
  MediaTimeline timeline_;
  double volume_ = 1, speed_ = 1;
};

// Plays the song's messages at their times on a thread; the timeline says where it is.
class MidiFilePlayer : public MediaPlayer {
 public:
  explicit MidiFilePlayer(MidiSong song)
      : song_(std::move(song)), timeline_(song_.lengthMilliseconds) {}
  // The thread captures this, so it must be joined before the members it reads are destroyed.
  ~MidiFilePlayer() override { halt(); }

  void play(std::optional<int64_t> from, std::optional<int64_t> to) override {
    // Halting first means at most one sending thread exists, and start() then reads the timeline's
    // new origin and end.
    halt();
    timeline_.play(from, to);
    start();
  }
  void stop() override {
    halt();
    timeline_.stop();
  }
  void pause() override {
    halt();
    timeline_.pause();
  }
  void resume() override {
    if (timeline_.mode() != Mode::Paused) return;
    timeline_.resume();
    start();
  }
  void seek(int64_t ms) override {
    halt();
    timeline_.seek(ms);
  }
  void setRepeat(bool on) override {
    // The thread copied the repeat flag when it started, so a playing song needs a new thread to
    // see the change. The halt also silences held notes.
    const bool playing = timeline_.mode() == Mode::Playing;
    if (playing) halt();
    timeline_.setRepeat(on);
    repeat_ = on;
    if (playing) start();
  }
  Mode mode() override { return timeline_.mode(); }
  int64_t position() override { return timeline_.position(); }
  int64_t length() override { return song_.lengthMilliseconds; }

 private:
  // Starts the thread that sends the messages from the timeline's origin on. Programs,
  // controllers and bends before that point are sent first, so a tune started in the
  // middle sounds as it would have there.
  void start() {
    // These are copied before the thread starts, so it works from a snapshot and never touches
    // timeline_.
    const int64_t origin = timeline_.origin();
    const int64_t end = timeline_.end();
    const int64_t startedAt = timeline_.startedAt();
    MidiPort& port = MidiPort::instance();
    std::string ignored;
    port.open(ignored);
    size_t first = 0;
    // The messages are taken to be in time order: the loop stops at the first one at or after the
    // origin. Note off (0x80), note on (0x90) and key pressure (0xA0) are skipped, and every other
    // channel message is sent at once.
    for (; first < song_.messages.size() && song_.messages[first].milliseconds < origin; ++first) {
      const uint32_t m = song_.messages[first].message;
      const int kind = static_cast<int>(m & 0xF0);
      if (kind != 0x80 && kind != 0x90 && kind != 0xA0) port.send(m);
    }
    // halting_ can be cleared without the lock, because halt() has already joined any earlier
    // thread.
    halting_ = false;
    const bool repeat = repeat_;
    thread_ = std::thread([this, first, origin, end, startedAt, repeat] {
      SystemMusicClock clock;
      // The thread holds mutex_ except while wait_for releases it, so halt() can set halting_ only
      // between waits.
      std::unique_lock lock(mutex_);
      // The first pass runs from the origin to the end; with repeat, every later pass
      // runs the whole song, as the timeline counts it.
      int64_t base = startedAt - origin;
      size_t from = first;
      int64_t until = end;
      for (;;) {
        for (size_t i = from; i < song_.messages.size(); ++i) {
          const TimedMidiMessage& m = song_.messages[i];
          // A message exactly at `until` is still sent; later ones wait for the next pass.
          if (m.milliseconds > until) break;
          const int64_t due = base + m.milliseconds;
          // The wait is repeated because wait_for can return early, from a notify or spuriously.
          while (!halting_ && clock.now() < due)
            wake_.wait_for(lock, std::chrono::milliseconds(due - clock.now()));
          if (halting_) return;
          MidiPort::instance().send(m.message);
        }
        // Once the thread returns, it stays joinable until halt() joins it.
        if (!repeat || song_.lengthMilliseconds <= 0) return;
        // The next pass's time 0 is where this pass ended: with base 7000 and until 5000 it is
        // 12000, which is startedAt plus end minus origin, as the timeline's first pass counts it.
        base += until;
        while (!halting_ && clock.now() < base)
          wake_.wait_for(lock, std::chrono::milliseconds(base - clock.now()));
        if (halting_) return;
        // Notes still held at the end of a pass are cut before the song starts over.
        MidiPort::instance().silenceAll();
        from = 0;
        until = song_.lengthMilliseconds;
      }
    });
  }

  // Ends the thread and turns off what it left sounding.
  void halt() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      // halting_ is set under the lock so the thread sees it when it next checks; the notify wakes
      // a thread waiting on a far-off message.
      halting_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Silencing comes after the join, so the thread cannot send a note after it.
    MidiPort::instance().silenceAll();
  }

  MidiSong song_;
  MediaTimeline timeline_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool halting_ = false;
  bool repeat_ = false;
  std::thread thread_;
};

std::string readFile(const std::string& path, size_t limit) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes;
  bytes.resize(limit);
  file.read(bytes.data(), static_cast<std::streamsize>(limit));
  // A file that cannot be opened or is short gives fewer bytes, down to an empty string.
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return bytes;
}

uint32_t littleEndian(std::string_view b, size_t at, int count) {
  uint32_t v = 0;
  // The bytes at `at` are read least significant first: 0x10 0x27 0x00 0x00 gives 10000. Callers
  // check that the bytes exist.
  for (int i = count - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::optional<int64_t> waveLength(const std::string& path, std::string_view head) {
  // The length is found only when the data chunk's header lies within `head`, the first 64 KiB
  // that SoundFileLength reads.
  if (head.size() < 12 || head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE")
    return std::nullopt;
  uint32_t byteRate = 0;
  size_t at = 12;
  while (at + 8 <= head.size()) {
    const std::string_view id = head.substr(at, 4);
    const uint32_t size = littleEndian(head, at + 4, 4);
    // The byte rate sits 8 bytes into the fmt chunk's body.
    if (id == "fmt " && at + 16 <= head.size()) byteRate = littleEndian(head, at + 16, 4);
    if (id == "data") {
      if (byteRate == 0) return std::nullopt;
      // A data chunk that claims more than the file holds ends with the file.
      std::ifstream file(path, std::ios::binary | std::ios::ate);
      // The data body starts 8 bytes after its chunk header, so this is how many bytes the file
      // really holds after it.
      const int64_t available = static_cast<int64_t>(file.tellg()) - static_cast<int64_t>(at) - 8;
      const int64_t bytes = std::min<int64_t>(size, std::max<int64_t>(available, 0));
      // With a byte rate of 176400 and 1764000 bytes, this gives 10000 ms.
      return bytes * 1000 / byteRate;
    }
    // RIFF pads each chunk to an even size.
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// MPEG audio: the first frame's header gives the bit rate; a Xing or Info frame gives
// the number of frames of a variable rate file.
std::optional<int64_t> mpegLength(const std::string& path, std::string_view head) {
  size_t at = 0;
  if (head.size() >= 10 && head.substr(0, 3) == "ID3") {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(head[i]) & 0x7F; };
    // An ID3v2 tag's size is stored 7 bits per byte, not counting its 10-byte header: size bytes 0
    // 0 2 1 give 2<<7 | 1 = 257, so the audio starts at 267.
    at = 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9));
  }
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const int64_t fileSize = static_cast<int64_t>(file.tellg());
  std::string frame = at < head.size() ? std::string(head.substr(at)) : readFile(path, 0);
  // When the tag reaches past the bytes in hand, up to 4096 bytes are read from the file at the
  // end of the tag.
  if (at >= head.size()) {
    file.seekg(static_cast<std::streamoff>(at));
    frame.resize(4096);
    file.read(frame.data(), 4096);
    frame.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  }
  size_t i = 0;
  // A frame starts with 0xFF, followed by a byte whose top three bits are set.
  while (i + 4 <= frame.size() &&
         !(static_cast<unsigned char>(frame[i]) == 0xFF && (frame[i + 1] & 0xE0) == 0xE0))
    ++i;
  if (i + 4 > frame.size()) return std::nullopt;
  const unsigned char h1 = frame[i + 1], h2 = frame[i + 2], h3 = frame[i + 3];
  const int version = (h1 >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
  const int layer = (h1 >> 1) & 3;    // 3: layer I, 2: II, 1: III
  const int bitrateIndex = h2 >> 4, rateIndex = (h2 >> 2) & 3;
  // These are the reserved version and layer codes, the free or invalid bit rate indexes and the
  // reserved sample rate code.
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
    return std::nullopt;
  static const int kRates[3] = {44100, 48000, 32000};
  int sampleRate = kRates[rateIndex];
  if (version == 2) sampleRate /= 2;
  if (version == 0) sampleRate /= 4;
  static const int kBitratesV1[3][15] = {
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},       // layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},      // layer II
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}};  // layer I
  static const int kBitratesV2[2][15] = {
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},        // layers II, III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}};  // layer I
  // Layer code 1 (III) picks row 0 and code 3 (I) picks row 2 of the MPEG 1 table.
  const int kbps = version == 3 ? kBitratesV1[layer - 1][bitrateIndex]
                                : kBitratesV2[layer == 3 ? 1 : 0][bitrateIndex];
  // A frame holds 384 samples for layer I, 576 for layer III in MPEG 2 and 2.5, and 1152
  // otherwise.
  const int samplesPerFrame = layer == 3 ? 384 : (layer == 1 && version != 3 ? 576 : 1152);
  const bool mono = (h3 >> 6) == 3;
  const size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  // The Xing or Info header follows the 4-byte frame header and the side information, whose size
  // depends on the version and on mono.
  const size_t xing = i + 4 + sideInfo;
  if (xing + 12 <= frame.size() &&
      (frame.compare(xing, 4, "Xing") == 0 || frame.compare(xing, 4, "Info") == 0) &&
      (frame[xing + 7] & 1)) {
    const int64_t frames = static_cast<int64_t>(static_cast<unsigned char>(frame[xing + 8])) << 24 |
                           static_cast<unsigned char>(frame[xing + 9]) << 16 |
                           static_cast<unsigned char>(frame[xing + 10]) << 8 |
                           static_cast<unsigned char>(frame[xing + 11]);
    // 1000 frames of 1152 samples at 44100 Hz give 1000 * 1152 * 1000 / 44100 = 26122 ms.
    return frames * samplesPerFrame * 1000 / sampleRate;
  }
  const int64_t audioBytes = fileSize - static_cast<int64_t>(at + i);
  // At a constant rate, 1000000 bytes at 128 kbps give 1000000 * 8 / 128 = 62500 ms.
  return audioBytes * 8 / kbps;  // bits / (kilobits a second) = milliseconds
}

}  // namespace

bool MakesSound(const char* setting, bool deviceExists) {
  // An unset setting, or any value but "none", makes sound when a device exists.
  return deviceExists && !(setting && std::string_view(setting) == "none");
}

bool SoundDeviceExists() {
  // A sound server named in the environment counts at once, then its sockets in the runtime
  // directory are tried, and then the ALSA device nodes.
  if (std::getenv("PULSE_SERVER")) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    for (const char* socket : {"/pulse/native", "/pipewire-0"})
      if (::access((std::string(runtime) + socket).c_str(), F_OK) == 0) return true;
  }
  if (DIR* devices = ::opendir("/dev/snd")) {
    bool found = false;
    while (dirent* entry = ::readdir(devices)) {
      const std::string name = entry->d_name;
      // ALSA names playback PCM nodes pcmC<card>D<device>p; capture nodes end in c.
      if (name.starts_with("pcmC") && name.ends_with("p")) found = true;
    }
    ::closedir(devices);
    return found;
  }
  return false;
}

std::unique_ptr<MediaPlayer> MakeSilentPlayer(int64_t length) {
  return std::make_unique<SilentPlayer>(length);
}

std::optional<int64_t> SoundFileLength(const std::string& path) {
  // The same head is tried as WAV first and then as MPEG audio.
  const std::string head = readFile(path, 64 * 1024);
  if (std::optional<int64_t> wave = waveLength(path, head)) return wave;
  return mpegLength(path, head);
}

std::unique_ptr<MediaPlayer> OpenMidiFilePlayer(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // Only a file that cannot be opened puts its path in `error`; ReadMidiSong sets the error for
    // a file it cannot parse.
    error = path;
    return nullptr;
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  MidiSong song;
  if (!ReadMidiSong(bytes, song, error)) return nullptr;
  return std::make_unique<MidiFilePlayer>(std::move(song));
}

}  // namespace orv
