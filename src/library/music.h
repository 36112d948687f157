// Written music: the notation that "演奏" plays (voices of Japanese note names with
// lengths, rests, octaves, chords, tuplets, ties, volume, channel and instrument) and the
// scheduler that times its notes. It talks to a MidiOut and reads a MusicClock, so the
// tests run it on virtual time against a recording output.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "util/error_catalogue.h"
#include "util/midi_file.h"
#include "util/text.h"

namespace orv {

// Where MIDI short messages go (a synthesizer, a file, a test's record).
class MidiOut {
 public:
  virtual ~MidiOut() = default;
  virtual void send(uint32_t message) = 0;
};

// The millisecond clock the scheduler reads and the pause it takes between its cycles.
class MusicClock {
 public:
  virtual ~MusicClock() = default;
  virtual int64_t now() = 0;
  virtual void sleep(int milliseconds) = 0;
};

// The system's steady clock.
class SystemMusicClock : public MusicClock {
 public:
  int64_t now() override;
  void sleep(int milliseconds) override;
};

// A clock that moves only when the scheduler sleeps: a performance runs at once.
class VirtualMusicClock : public MusicClock {
 public:
  int64_t now() override { return now_; }
  void sleep(int milliseconds) override { now_ += milliseconds; }

 private:
  int64_t now_ = 0;
};

// Keeps every message with the clock's time at sending.
class RecordingMidiOut : public MidiOut {
 public:
  explicit RecordingMidiOut(MusicClock& clock) : clock_(clock) {}
  void send(uint32_t message) override { messages.push_back({clock_.now(), message}); }
  std::vector<TimedMidiMessage> messages;

 private:
  MusicClock& clock_;
};

// Mistakes in a text of notes; the performance reports each and goes on.
enum class NotationMistake { MissingChordEnd, MissingTupletEnd, UnknownNoteName };
// The catalogue message of a mistake, with "%1" where the token goes.
ErrorText NotationMistakeMessage(NotationMistake mistake);

// What a performance asks of the run around it.
struct PerformanceHooks {
  std::function<void()> deliverEvents;                    // once a cycle: event procedures may run
  std::function<bool()> stopRequested;                    // asked at the start of every cycle
  std::function<void(NotationMistake, TextView)> report;  // a mistake and its token
};

// Plays `text` (already evaluated) to its end or until a stop is requested. `tempo` is
// in quarters a minute (0 stands for 120), `instrument` the program every voice starts
// with. Every note that sounded is turned off before it returns, stopped or not.
void PerformNotation(TextView text, int tempo, int instrument, MidiOut& out, MusicClock& clock,
                     const PerformanceHooks& hooks);

}  // namespace orv
