// The process's MIDI output: FluidSynth with a General MIDI sound font, loaded the first
// time a script sends a note, or a silent output where no sound can be made (no library,
// no sound card), so that scripts keep their timing either way. Every message can also
// be kept in a standard MIDI file (--record-midi).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "library/music.h"

namespace orv {

class MidiPort : public MidiOut {
 public:
  static MidiPort& instance();

  // Opens the synthesizer unless it is open; false, with the reason, when a sound font
  // the user named cannot be read. A missing library or sound device is no failure:
  // the port then stays silent.
  bool open(std::string& error);
  bool isOpen() const { return open_; }
  // Turns off every sounding note; the synthesizer stays loaded for the next tune.
  void close();
  // Safe from any thread (MIDI files play on a thread of their own).
  void send(uint32_t message) override;
  // A note-off for every note that is still on.
  void silenceAll();
  // Whether the notes reach a sound device.
  bool audible() const { return audible_; }

  // Keeps every message sent from now on, and writes them to `path` when the program
  // ends (or at finishRecording).
  void recordTo(const std::string& path);
  // Writes the recorded messages; false with the reason when the file cannot be written.
  bool finishRecording(std::string& error);

 private:
  MidiPort() = default;
  void sendLocked(uint32_t message);

  std::mutex mutex_;
  bool open_ = false;
  bool audible_ = false;
  struct Synth;
  Synth* synth_ = nullptr;  // lives as long as the process: FluidSynth is loaded once
  std::array<std::array<uint8_t, 128>, 16> sounding_{};
  std::string recordPath_;
  bool recording_ = false;
  int64_t recordStart_ = -1;
  std::vector<TimedMidiMessage> recorded_;
};

}  // namespace orv
