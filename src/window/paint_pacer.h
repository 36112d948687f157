// Repaints of script windows, paced while the script is busy. A loop delivers events on
// every pass; repainting a window that holds thousands of elements on each pass would
// cost its whole content every time, so a loop that makes n elements would take time in
// n². A window repaints at most so often that painting takes about a fifth of the time,
// and what waited is painted as soon as the script waits for events.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace orv {

class PaintPacer : public QObject {
 public:
  PaintPacer();
  // Paces the repaints of this window (a top-level widget).
  void watch(QWidget* window);
  // Repaints the windows that waited: when the pace allows it, or at once with `now`.
  void paintWaiting(bool now);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void paint(QWidget* window);

  QElapsedTimer clock_;
  qint64 nextPaint_ = 0;  // nanoseconds on clock_ before which no window repaints
  bool painting_ = false;
  std::vector<QPointer<QWidget>> waiting_;
};

}  // namespace orv
