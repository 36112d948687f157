// The notification-area icon: its clicks arrive as the owner window's mouse messages.
#include "window/tray_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <algorithm>

#include "core/engine.h"
#include "core/errors.h"
#include "objects/qt_text.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "window/qt_object_layer.h"

namespace orv {
namespace {

// The messages the notification area reports for its icon, as the window sees them.
constexpr int kLeftButtonUp = 514;
constexpr int kLeftDoubleClick = 515;
constexpr int kRightButtonUp = 517;

// An icon for a window that has none of its own: the notification area shows nothing
// without one.
QIcon plainIcon() {
  QPixmap picture(16, 16);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, 15, 15);
  return QIcon(picture);
}

QSystemTrayIcon::MessageIcon messageIcon(int icon) {
  switch (icon) {
    case 16:
      return QSystemTrayIcon::Critical;
    case 48:
      return QSystemTrayIcon::Warning;
    case 64:
      return QSystemTrayIcon::Information;
    default:
      return QSystemTrayIcon::NoIcon;
  }
}

constexpr size_t kLongestTip = 127;

}  // namespace

QtTrayIcon::QtTrayIcon(QtObjectLayer& layer) : layer_(layer) {}

QtTrayIcon::~QtTrayIcon() = default;

// Takes the current window as the owner. Its title, cut to kLongestTip characters, becomes the
// tip, and its icon is used unless an icon was already set. The Qt icon is created only once, only
// on a layer that is not headless and only where a tray exists. A second add keeps the existing
// icon and only refreshes it.
void QtTrayIcon::add() {
  const ObjectId window = layer_.currentWindow();
  ObjectEntry* w = layer_.entry(window);
  record_.added = true;
  record_.owner = window;
  if (w && w->widget) {
    record_.tip = scriptText(w->widget->windowTitle()).substr(0, kLongestTip);
    if (icon_.isNull()) icon_ = w->widget->windowIcon();
  }
  if (!layer_.headless() && QSystemTrayIcon::isSystemTrayAvailable() && !shown_) {
    shown_ = std::make_unique<QSystemTrayIcon>();
    QtObjectLayer* l = &layer_;
    // Qt reports clicks as activation reasons, and this turns them back into the owner's mouse
    // messages. DoubleClick gives kLeftDoubleClick, Context gives kRightButtonUp, and any other
    // reason gives kLeftButtonUp. The connection goes away with shown_, which this object owns.
    QObject::connect(shown_.get(), &QSystemTrayIcon::activated,
                     [l, this](QSystemTrayIcon::ActivationReason reason) {
                       const int message = reason == QSystemTrayIcon::DoubleClick ? kLeftDoubleClick
                                           : reason == QSystemTrayIcon::Context   ? kRightButtonUp
                                                                                  : kLeftButtonUp;
                       // The owner is read when the click arrives, so a later add from another
                       // window sends the clicks to that window.
                       l->trayMessage(record_.owner, message);
                     });
  }
  update();
}

// Resets icon_ to null, so the next add falls back to that window's own icon, not to a file set
// earlier.
void QtTrayIcon::remove() {
  if (shown_) shown_->hide();
  shown_.reset();
  record_ = TrayRecord();
  icon_ = QIcon();
}

// visible is cleared first, so it stays false whenever nothing is shown, whether headless or
// without a tray. Otherwise it holds what Qt reports after show(), and balloon checks it before
// showing anything.
void QtTrayIcon::update() {
  record_.visible = false;
  if (!shown_ || !record_.added) return;
  shown_->setIcon(icon_.isNull() ? plainIcon() : icon_);
  shown_->setToolTip(qtText(record_.tip));
  shown_->show();
  record_.visible = shown_->isVisible();
}

PropStatus QtTrayIcon::get(const PropRecord& record, Text& result) {
  const Text name = foldKey(record.Name);
  if (name == foldKey(u"アイコン"))
    result = record_.iconFile;
  else if (name == foldKey(u"説明"))
    result = record_.tip;
  else
    return PropStatus::NotSupported;
  return PropStatus::Done;
}

PropStatus QtTrayIcon::set(const PropRecord& record) {
  const Text name = foldKey(record.Name);
  if (name == foldKey(u"アイコン")) {
    // file,index: the index picks among the sizes of an icon file, which Qt chooses itself.
    const TextList parts = SplitArguments(record.Value);
    const Text file = trim(parts.empty() ? Text() : parts[0]);
    QIcon icon(qtText(file));
    // A file Qt cannot read yields an icon with no sizes. The error is reported, yet Done is
    // returned, so the previous icon and iconFile stay.
    if (icon.availableSizes().isEmpty()) {
      ReportError(layer_.engine(), ErrorCode::FileNotFound, MsgIcon::Error, file);
      return PropStatus::Done;
    }
    icon_ = icon;
    record_.iconFile = record.Value;
  } else if (name == foldKey(u"説明")) {
    // The tip ends at the first NUL or after kLongestTip characters, whichever comes first. When
    // there is no NUL, find returns npos and min picks the limit: a 200-character tip keeps 127.
    record_.tip = record.Value.substr(0, std::min(record.Value.find(u'\0'), kLongestTip));
  } else {
    return PropStatus::NotSupported;
  }
  update();
  return PropStatus::Done;
}

// The balloon is recorded and counted even when nothing can be shown, so the record tells what the
// script asked for. Its title is the current tip, and it is shown for 15000 ms only when the icon
// is visible.
void QtTrayIcon::balloon(TextView text, int icon) {
  record_.balloonTitle = record_.tip;
  record_.balloonText = Text(text);
  record_.balloonIcon = icon;
  ++record_.balloons;
  if (shown_ && record_.visible)
    shown_->showMessage(qtText(record_.balloonTitle), qtText(record_.balloonText),
                        messageIcon(icon), 15000);
}

}  // namespace orv
