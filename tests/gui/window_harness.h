// An engine on the Qt window layer, headless, for the tests of windows and drawing.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/evaluate.h"
#include "media/drawing.h"
#include "media/qt_pictures.h"
#include "support/script_harness.h"
#include "window/qt_object_layer.h"

namespace orv {

// An engine whose front end has the Qt layer, as orvalis makes it with --headless.
struct WindowHarness {
  FakeUi ui;
  QtObjectLayer* layer = nullptr;
  std::unique_ptr<Orv> engine;

  WindowHarness() {
    WindowOptions options;
    options.headless = true;
    auto made = std::make_unique<QtObjectLayer>(options);
    layer = made.get();
    made->setDrawing(std::make_unique<QtDrawing>(*made));
    made->setPictures(std::make_unique<QtPictures>(*made));
    ui.setObjectLayer(std::move(made));
    engine = openedEngine(ui);
  }
  // Runs statements on the same run, keeping the windows they make.
  Text run(std::string_view program) {
    const size_t before = ui.messages.size();
    engine->Run(script(program), 0, u"test.orv", -1);
    Text out;
    for (size_t i = before; i < ui.messages.size(); ++i) out += ui.messages[i].text + u"\n";
    return out;
  }
  Text eval(std::string_view expression) { return Evaluate(*engine, fromUtf8(expression)); }
  std::vector<int> errorNumbers() {
    std::vector<int> out;
    for (const auto& e : ui.errors) {
      const size_t p = e.text.rfind(u"エラー番号");
      out.push_back(p == Text::npos ? -1 : static_cast<int>(ToNumber(e.text.substr(p + 5))));
    }
    return out;
  }
  QWidget* widget(std::string_view name) {
    ObjectEntry* e = layer->entry(layer->resolve(fromUtf8(name), true));
    return e ? e->widget.data() : nullptr;
  }
};

// The pictures are compared pixel by pixel; a missing expectation is written next to
// the test's build folder for a person to check before it is stored.
inline bool samePicture(const QImage& actual, const char* name) {
  const QString expected = QStringLiteral(ORVANTA_GUI_EXPECTED "/") + QString::fromUtf8(name);
  QImage want(expected);
  if (want.isNull()) {
    actual.save(QString::fromUtf8(name));
    ADD_FAILURE() << "no expected picture " << expected.toStdString() << "; wrote " << name;
    return false;
  }
  const QImage a = actual.convertToFormat(QImage::Format_RGB32);
  const QImage b = want.convertToFormat(QImage::Format_RGB32);
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        actual.save(QString::fromUtf8(name));
        ADD_FAILURE() << "pixel " << x << "," << y << " differs; wrote " << name;
        return false;
      }
  return true;
}

// The pages of a PDF file Qt wrote.
inline int pdfPages(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QString text = QString::fromLatin1(f.readAll());
  return static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

// The documents folder is a folder of the test's own while it runs.
struct OwnDocuments {
  QTemporaryDir home;
  std::string savedHome, savedConfig;
  OwnDocuments() {
    savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    savedConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("HOME", home.path().toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8().constData(), 1);
  }
  ~OwnDocuments() {
    ::setenv("HOME", savedHome.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  }
  QString pdf(int n) const {
    return home.path() + QStringLiteral("/Documents/orvanta-print-%1.pdf").arg(n);
  }
};

}  // namespace orv
