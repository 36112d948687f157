// A window's repaint is asked for with an update request, which Qt posts to the window;
// a request held back here is sent again when the pace allows it.
#include "window/paint_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace orv {
namespace {

// Painting may take one part of the time in this many.
constexpr qint64 kTimeShare = 5;

}  // namespace

PaintPacer::PaintPacer() {
  clock_.start();
}

void PaintPacer::watch(QWidget* window) {
  window->installEventFilter(this);
}

bool PaintPacer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::UpdateRequest || painting_) return false;
  auto* window = static_cast<QWidget*>(watched);
  if (clock_.nsecsElapsed() >= nextPaint_) {
    paint(window);
  } else if (std::find(waiting_.begin(), waiting_.end(), window) == waiting_.end()) {
    // Qt asks no more while one request is open: this one is answered later.
    waiting_.emplace_back(window);
  }
  return true;
}

void PaintPacer::paint(QWidget* window) {
  painting_ = true;
  const qint64 start = clock_.nsecsElapsed();
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window, &request);
  const qint64 end = clock_.nsecsElapsed();
  nextPaint_ = end + (end - start) * (kTimeShare - 1);
  painting_ = false;
}

void PaintPacer::paintWaiting(bool now) {
  if (waiting_.empty() || (!now && clock_.nsecsElapsed() < nextPaint_)) return;
  std::vector<QPointer<QWidget>> windows;
  windows.swap(waiting_);
  for (const QPointer<QWidget>& window : windows)
    if (window) paint(window);
}

}  // namespace orv
