// The players behind the media commands: one open medium each, started, paused and
// stopped by the media command interpreter. MIDI files play through the MIDI port on a
// thread of their own; sound and video files play on the front end's player when one is
// loaded, and otherwise on a silent player that keeps the same timing and state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "util/text.h"

namespace orv {

class MediaPlayer {
 public:
  enum class Mode { Stopped, Playing, Paused };
  virtual ~MediaPlayer() = default;
  // Plays from `from` (the current position when absent) to `to` (the end when absent),
  // in milliseconds.
  virtual void play(std::optional<int64_t> from, std::optional<int64_t> to) = 0;
  // Halts and keeps the position.
  virtual void stop() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void seek(int64_t milliseconds) = 0;
  // While on, the medium starts again from its beginning whenever it reaches its end.
  virtual void setRepeat(bool on) = 0;
  virtual Mode mode() = 0;
  virtual int64_t position() = 0;
  virtual int64_t length() = 0;
  // A video's size; false for sound.
  virtual bool videoSize(int& width, int& height) {
    (void)width, (void)height;
    return false;
  }
  // Loudness from 0 (silent) to 1 (as recorded); false when this player cannot change it.
  virtual bool setVolume(double level) {
    (void)level;
    return false;
  }
  // Playing speed, 1 as recorded; false when this player cannot change it.
  virtual bool setSpeed(double speed) {
    (void)speed;
    return false;
  }
  // The volume and speed the player holds now.
  virtual double volume() { return 1; }
  virtual double speed() { return 1; }
  // Places the video inside its window.
  virtual bool putWindow(int x, int y, int width, int height) {
    (void)x, (void)y, (void)width, (void)height;
    return false;
  }
};

// Where sound and video files play; the Qt media module provides one.
class MediaBackend {
 public:
  virtual ~MediaBackend() = default;
  // Opens `path` (a path of the operating system); `element` is the object number of the
  // element to show a video in (0: a window of its own). The number is looked up among the
  // elements, never taken for an address. nullptr with `error` set when it cannot be opened.
  virtual std::unique_ptr<MediaPlayer> open(const std::string& path, uint64_t element,
                                            std::string& error) = 0;
};

// Position and state of a medium that plays at the system clock's pace.
class MediaTimeline {
 public:
  explicit MediaTimeline(int64_t length) : length_(length) {}
  void play(std::optional<int64_t> from, std::optional<int64_t> to);
  void stop();
  void pause();
  void resume();
  void seek(int64_t milliseconds);
  void setRepeat(bool on);
  // The medium moves `speed` milliseconds for each millisecond of the clock.
  void setSpeed(double speed);
  MediaPlayer::Mode mode();
  int64_t position();
  int64_t length() const { return length_; }
  // Where the medium started playing, on the system clock (valid while playing).
  int64_t startedAt() const { return startedAt_; }
  int64_t origin() const { return origin_; }
  int64_t end() const { return end_; }

 private:
  int64_t now() const;
  int64_t elapsed() const;  // of the medium since it started, at its speed
  int64_t length_;
  double speed_ = 1;
  int64_t origin_ = 0;     // the position when it last started
  int64_t startedAt_ = 0;  // the clock then
  int64_t end_ = 0;        // where it stops
  bool repeat_ = false;    // from its end it plays again from 0 to its length
  MediaPlayer::Mode mode_ = MediaPlayer::Mode::Stopped;
};

// Whether sound files and notes reach a sound device. `setting` is ORVANTA_AUDIO (null
// when unset; "none" keeps every run silent) and `deviceExists` says whether a sound card
// or a sound server is there. Headless runs play on the silent player otherwise.
bool MakesSound(const char* setting, bool deviceExists);
// Whether anything could take the sound: a sound server's socket or a playback device.
bool SoundDeviceExists();

// A player that makes no sound and keeps the timing of a medium of `length` ms.
std::unique_ptr<MediaPlayer> MakeSilentPlayer(int64_t length);

// The length of a sound file read from its header (WAV, MP3); nullopt when unknown.
std::optional<int64_t> SoundFileLength(const std::string& path);

// A MIDI file through the MIDI port; nullptr with `error` when it cannot be read.
std::unique_ptr<MediaPlayer> OpenMidiFilePlayer(const std::string& path, std::string& error);

}  // namespace orv
