// Media playback and written music: the commands "再生", "リピート再生", "一時停止",
// "再開", "停止" and "演奏", the properties of the media words ("メディアの状態",
// "ＭＩＤＩのタイトル", "ＭＰ３のアーティスト" …) and the command strings that "命令"
// hands to MCI.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "library/mci_command.h"
#include "library/media_players.h"
#include "library/music.h"
#include "util/text.h"

namespace orv {

class Orv;

void RegisterMedia(Orv& engine);

// The media command interpreter: open media under their aliases and the calls made on
// them. Replies are those of the media command strings ("playing", positions in
// milliseconds, "0 0 320 240" for where).
class MciInterpreter {
 public:
  // Where sound and video files play; without one they play silently at their pace.
  std::function<MediaBackend*()> backend;

  // Runs `text`; false with the error text on failure.
  bool run(TextView text, Text& reply, Text& error);
  bool run(const MciCommand& command, Text& reply, Text& error);
  MediaPlayer* find(TextView alias);

 private:
  struct Device {
    std::unique_ptr<MediaPlayer> player;
    Text timeFormat = u"milliseconds";
  };
  bool open(const MciCommand& command, Text& error);
  std::vector<std::pair<Text, Device>> devices_;  // by lower-case alias
};

// Where "演奏" sends its notes and the clock that times them: tests put a recording output
// and a virtual clock here. Null pointers give back the MIDI port and the system clock.
void SetPerformanceDevices(MidiOut* out, MusicClock* clock);

// Writes the tune of every MIDI message a run sends to `path` at the end of the program.
void RecordMidiTo(const std::string& path);
// Writes it now; false with the reason when the file cannot be written.
bool FinishMidiRecording(std::string& error);

}  // namespace orv
