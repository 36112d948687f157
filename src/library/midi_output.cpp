// FluidSynth behind the MIDI port, loaded on first use.
#include "library/midi_output.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "library/media_players.h"
#include "util/lazy_library.h"

namespace orv {
namespace {

LazyLibrary& fluidSynthLibrary() {
  // The library object is built on the first call; the two library names are tried in the order
  // listed.
  static LazyLibrary library("FluidSynth", {"libfluidsynth.so.3", "libfluidsynth.so.2"});
  return library;
}

// The sound font: the user's own (ORVANTA_SOUNDFONT), else the General MIDI font the
// FluidSynth package brings.
std::string soundFontPath(bool& userChosen) {
  // A font named in ORVANTA_SOUNDFONT is returned even if it is unreadable, and open then reports
  // it. Otherwise the first readable file in the list is taken, or "" when none is.
  if (const char* own = std::getenv("ORVANTA_SOUNDFONT"); own && *own) {
    userChosen = true;
    return own;
  }
  userChosen = false;
  for (const char* candidate :
       {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
    if (::access(candidate, R_OK) == 0) return candidate;
  return {};
}

int64_t steadyMilliseconds() {
  // One clock serves the whole process, so all recorded times share one base.
  static SystemMusicClock clock;
  return clock.now();
}

}  // namespace

struct MidiPort::Synth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_audio_driver_t* driver = nullptr;
};

MidiPort& MidiPort::instance() {
  static MidiPort* port = new MidiPort();  // never destroyed: a playing thread may outlive main
  return *port;
}

bool MidiPort::open(std::string& error) {
  std::lock_guard lock(mutex_);
  if (open_) return true;
  bool userChosen = false;
  const std::string font = soundFontPath(userChosen);
  // Only a font the user named is an error. An unreadable default leaves font empty, and the port
  // opens silent.
  if (userChosen && ::access(font.c_str(), R_OK) != 0) {
    error = font;
    return false;
  }
  // The port counts as open before the synthesizer is made. A missing library or font therefore
  // still leaves an open, silent port that counts and records notes.
  open_ = true;
  sounding_ = {};
  // A synthesizer made by an earlier open is kept across close and reused here.
  if (synth_ || font.empty() || !fluidSynthLibrary().load()) return true;
  // FluidSynth writes its warnings to the terminal; a script's output is no place for them.
  for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
    ORV_LAZY(fluidSynthLibrary(), fluid_set_log_function)(level, nullptr, nullptr);
  auto* s = new Synth;
  s->settings = ORV_LAZY(fluidSynthLibrary(), new_fluid_settings)();
  s->synth = ORV_LAZY(fluidSynthLibrary(), new_fluid_synth)(s->settings);
  if (!s->synth || ORV_LAZY(fluidSynthLibrary(), fluid_synth_sfload)(s->synth, font.c_str(), 1) ==
                       FLUID_FAILED) {
    // A failed load frees what was made. With the user's font the port stays closed and open
    // returns false with the font's path; with a default font the port stays open and silent.
    if (userChosen) error = font;
    if (s->synth) ORV_LAZY(fluidSynthLibrary(), delete_fluid_synth)(s->synth);
    ORV_LAZY(fluidSynthLibrary(), delete_fluid_settings)(s->settings);
    delete s;
    open_ = !userChosen;
    return open_;
  }
  // Without a sound device the synthesizer takes the notes and nothing is heard.
  if (MakesSound(std::getenv("ORVANTA_AUDIO"), SoundDeviceExists()))
    s->driver = ORV_LAZY(fluidSynthLibrary(), new_fluid_audio_driver)(s->settings, s->synth);
  // audible is false when no driver was made, though the synthesizer still takes notes.
  audible_ = s->driver != nullptr;
  synth_ = s;
  return true;
}

void MidiPort::close() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  // Each note-off sent through sendLocked lowers that note's count, so this loop sends one
  // note-off for every counted note-on. A note struck twice gets two.
  for (int channel = 0; channel < 16; ++channel)
    for (int note = 0; note < 128; ++note)
      while (sounding_[channel][note]) sendLocked(MidiShortMessage(0x80 + channel, note, 0));
  // synth_ is kept, so the next open skips loading.
  open_ = false;
}

void MidiPort::silenceAll() {
  std::lock_guard lock(mutex_);
  for (int channel = 0; channel < 16; ++channel)
    for (int note = 0; note < 128; ++note)
      while (sounding_[channel][note]) sendLocked(MidiShortMessage(0x80 + channel, note, 0));
}

void MidiPort::send(uint32_t message) {
  std::lock_guard lock(mutex_);
  sendLocked(message);
}

void MidiPort::sendLocked(uint32_t message) {
  // The message is packed low byte first: status, then the first and second data bytes. A note-on
  // on channel 0 for note 60 at velocity 100 is 0x643C90.
  const int status = static_cast<int>(message & 0xFF);
  const int channel = status & 0x0F;
  const int data1 = static_cast<int>(message >> 8 & 0x7F);
  const int data2 = static_cast<int>(message >> 16 & 0x7F);
  const int kind = status & 0xF0;
  // A note-on with velocity 0 counts as a note-off. The count stops at 255, so at most 255
  // note-offs are sent for one key when silencing.
  if (kind == 0x90 && data2 > 0) {
    if (sounding_[channel][data1] < 255) ++sounding_[channel][data1];
  } else if (kind == 0x80 || kind == 0x90) {
    if (sounding_[channel][data1]) --sounding_[channel][data1];
  }
  // Recording happens before the synthesizer check, so a silent port records too. Times are
  // measured from the first recorded message.
  if (recording_) {
    const int64_t now = steadyMilliseconds();
    if (recordStart_ < 0) recordStart_ = now;
    recorded_.push_back({now - recordStart_, message});
  }
  if (!synth_) return;
  fluid_synth_t* synth = synth_->synth;
  switch (kind) {
    case 0x80:
      ORV_LAZY(fluidSynthLibrary(), fluid_synth_noteoff)(synth, channel, data1);
      break;
    case 0x90:
      if (data2 == 0)
        ORV_LAZY(fluidSynthLibrary(), fluid_synth_noteoff)(synth, channel, data1);
      else
        ORV_LAZY(fluidSynthLibrary(), fluid_synth_noteon)(synth, channel, data1, data2);
      break;
    case 0xA0:
      ORV_LAZY(fluidSynthLibrary(), fluid_synth_key_pressure)(synth, channel, data1, data2);
      break;
    case 0xB0:
      ORV_LAZY(fluidSynthLibrary(), fluid_synth_cc)(synth, channel, data1, data2);
      break;
    case 0xC0:
      ORV_LAZY(fluidSynthLibrary(), fluid_synth_program_change)(synth, channel, data1);
      break;
    case 0xD0:
      ORV_LAZY(fluidSynthLibrary(), fluid_synth_channel_pressure)(synth, channel, data1);
      break;
    case 0xE0:
      // Pitch bend joins the two 7-bit bytes: data1 0 and data2 64 give 8192.
      ORV_LAZY(fluidSynthLibrary(), fluid_synth_pitch_bend)(synth, channel, data1 | data2 << 7);
      break;
    default:
      break;
  }
}

void MidiPort::recordTo(const std::string& path) {
  std::lock_guard lock(mutex_);
  recordPath_ = path;
  recording_ = true;
  recordStart_ = -1;
  recorded_.clear();
}

bool MidiPort::finishRecording(std::string& error) {
  std::lock_guard lock(mutex_);
  // With no recording in progress, nothing is written and the call succeeds.
  if (!recording_) return true;
  recording_ = false;
  std::ofstream file(recordPath_, std::ios::binary | std::ios::trunc);
  const std::string bytes = WriteMidiSong(recorded_);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  // Checking the stream state after close catches a file that failed to open as well as a failed
  // write.
  if (!file) {
    error = "cannot write " + recordPath_;
    return false;
  }
  return true;
}

}  // namespace orv
