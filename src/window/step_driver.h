// Acting as the user from a step file (--drive): clicks, typing, keys, choices in lists,
// waits, closing windows, pictures of windows and property values, one step a line.
// Steps are carried out at the script's delivery points, as real input would arrive.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <string>
#include <vector>

#include "ui/object_layer.h"
#include "util/text.h"

class QWidget;

namespace orv {

class QtObjectLayer;

class StepDriver {
 public:
  StepDriver(QtObjectLayer& layer, const std::string& file, const std::string& startFolder);
  // Carries out every step that is due; `scriptWaits` when the script itself waits for
  // events ("待機", "待て", "休憩"), which an "idle" step waits for.
  void step(bool scriptWaits = false);
  // How long until the next step is due (large when there is none).
  int millisecondsToNextStep() const;
  // Every step done, and the last wait over.
  bool finished() const;

 private:
  struct Step {
    Text verb;
    TextList words;
    int line = 0;
  };
  bool perform(const Step& s);
  // The widget a step acts on, held so that a step notices when it vanishes.
  QPointer<QWidget> widgetOf(TextView name, const Step& s);
  void fail(const Step& s, const std::string& message);

  QtObjectLayer& layer_;
  std::string startFolder_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  QElapsedTimer clock_;
  qint64 dueAt_ = 0;
  // A step waiting for a window: its name and when the wait gives up.
  Text waitingFor_;
  qint64 waitUntil_ = 0;
  // A "dialog" step waiting for a dialog to open.
  bool waitingForDialog_ = false;
};

}  // namespace orv
