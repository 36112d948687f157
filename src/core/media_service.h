// The media player as the core reaches it: the properties of "メディア", "ＭＩＤＩ",
// "ＣＤ", "ＭＰ３" and "ビデオ", the command strings "命令" hands to MCI, and the stop at
// the end of a run. The media family installs it; without it those words report that
// media is not built.
#pragma once

#include <memory>

#include "ui/object_layer.h"
#include "util/text.h"

namespace orv {

class Orv;

class MediaService {
 public:
  virtual ~MediaService() = default;
  virtual PropStatus getProperty(Orv& engine, TextView word, const PropRecord& record,
                                 Text& result) = 0;
  virtual PropStatus setProperty(Orv& engine, TextView word, const PropRecord& record) = 0;
  // Runs a command string and gives its reply; a failure is reported and gives "".
  virtual Text command(Orv& engine, TextView commandString) = 0;
  virtual void endOfRun(Orv& engine) = 0;
};

// The engine's media service; nullptr when none is installed.
MediaService* EngineMediaService(Orv& engine);
void SetEngineMediaService(Orv& engine, std::shared_ptr<MediaService> service);

}  // namespace orv
