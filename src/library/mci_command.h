// Media command strings ("open \"a.mid\" type sequencer alias orvmedia", "status orvmedia
// mode") read into one structured call. The string is never split into more than one
// call: a quoted device name runs to its last quote, so spaces and quotes inside a path
// stay in the path.
#pragma once

#include <cstdint>
#include <optional>

#include "util/text.h"

namespace orv {

enum class MciVerb { Open, Close, Play, Stop, Pause, Resume, Seek, Set, Status, Where, Put };

enum class MciStatusItem { Mode, Position, Length, NumberOfTracks, TrackLength, TimeFormat, Ready };

struct MciCommand {
  MciVerb verb = MciVerb::Status;
  Text device;        // an alias, a device type ("cdaudio") or, for open, a file's path
  bool wait = false;  // "wait" and "notify" change nothing here: calls return when done
  // open
  Text type;   // "sequencer", "cdaudio", "waveaudio", "mpegvideo" … ("" to choose by file)
  Text alias;  // "" when the device is reached by its own name
  std::optional<int64_t> parent;  // a window to show a video in
  std::optional<int64_t> style;
  // play and seek ("to start" and "to end" become 0 and -1)
  std::optional<int64_t> from;
  std::optional<int64_t> to;
  Text position;  // play and seek in a time format with ":" (tmsf), as written
  // set
  Text timeFormat;  // "milliseconds" (also "ms") or "tmsf"
  // status
  MciStatusItem item = MciStatusItem::Mode;
  int track = 0;
  // where: "source" or "destination"; put: the rectangle
  Text rectangleOf;
  int64_t rectangle[4] = {0, 0, 0, 0};
};

// The command in `text`; nullopt with `error` set to the part that could not be read.
std::optional<MciCommand> ParseMciCommand(TextView text, Text& error);

}  // namespace orv
