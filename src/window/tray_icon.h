// The program's icon in the notification area, on QSystemTrayIcon. Where there is no
// notification area (the offscreen platform, a desktop without a tray) nothing is shown,
// and the record keeps what the script asked for.
#pragma once

#include <QIcon>
#include <memory>

#include "ui/object_layer.h"

class QSystemTrayIcon;

namespace orv {

class QtObjectLayer;

class QtTrayIcon : public TrayIcon {
 public:
  explicit QtTrayIcon(QtObjectLayer& layer);
  ~QtTrayIcon() override;

  void add() override;
  void remove() override;
  PropStatus get(const PropRecord& record, Text& result) override;
  PropStatus set(const PropRecord& record) override;
  void balloon(TextView text, int icon) override;
  const TrayRecord& record() const override { return record_; }

 private:
  void update();

  QtObjectLayer& layer_;
  TrayRecord record_;
  QIcon icon_;
  std::unique_ptr<QSystemTrayIcon> shown_;  // only where a notification area exists
};

}  // namespace orv
