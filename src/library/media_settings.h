// Settings of sound and pictures that scripts set as system properties ("楽器", "テンポ",
// the JPEG settings) and that the media layer reads when it plays or saves.
#pragma once

#include "core/engine.h"

namespace orv {

struct MediaSettings : Orv::ModuleState {
  int instrument = 1;
  int tempo = 120;
  bool jpegProgressive = false;
  int jpegQuality = 0;  // 0 stands for 50 at the first save
  // Every run starts with these, but the tempo: a tempo a script set lasts as long as the
  // program, so a later run plays at it too.
  void resetForRun(Orv&) override {
    const int keptTempo = tempo;
    *this = MediaSettings();
    tempo = keptTempo;
  }
};

inline MediaSettings& mediaSettings(Orv& engine) {
  return engine.moduleState<MediaSettings>();
}

}  // namespace orv
