// Standard MIDI files: the title a player shows, the events of every track merged on one
// time line in milliseconds (the file's tempo changes applied), and a writer of the
// messages a run sent, so that a tune can be kept and played elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A MIDI short message as one number: status + data1 × 256 + data2 × 65536.
inline uint32_t MidiShortMessage(int status, int data1, int data2) {
  return static_cast<uint32_t>(status & 0xFF) | static_cast<uint32_t>(data1 & 0x7F) << 8 |
         static_cast<uint32_t>(data2 & 0x7F) << 16;
}
// How many data bytes follow a status byte (0 for a byte that is no channel status).
int MidiDataLength(int status);

// What a title search found, before the bytes become text.
struct MidiTitleResult {
  enum Kind { Empty, Title, NotMidi, NoTrack } kind = Empty;
  std::string bytes;  // the title's bytes, in the file's code page
};
// The title of a MIDI file's first track: its first track-name or text event near the
// start. Every length read from the file is checked against the file and the track.
MidiTitleResult ReadMidiTitle(std::string_view file);

struct TimedMidiMessage {
  int64_t milliseconds = 0;
  uint32_t message = 0;  // a short message; system and meta events are left out
};
struct MidiSong {
  std::vector<TimedMidiMessage> messages;  // in time order
  int64_t lengthMilliseconds = 0;          // the time of the last event of any track
};
// The file's channel messages with their times; false (and `error` set) when the file is
// no MIDI file or a chunk runs past the end. Tempo changes of any track apply to all, as
// players do.
bool ReadMidiSong(std::string_view file, MidiSong& song, std::string& error);

// A format-0 file that holds the messages at their times, one tick a millisecond.
std::string WriteMidiSong(const std::vector<TimedMidiMessage>& messages);

}  // namespace orv
