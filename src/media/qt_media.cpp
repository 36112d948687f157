// The media module: sound and video files played by Qt Multimedia (GStreamer). The
// program loads it the first time a script plays a file on a display, so that scripts
// that play nothing never load Qt Multimedia.
#include <QApplication>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QVideoWidget>
#include <QWidget>
#include <memory>

#include "library/media_players.h"

namespace orv {
namespace {

// The widget of the element with that object number: the window layer marks each
// element's widget with its number.
QWidget* elementWidget(uint64_t element) {
  for (QWidget* widget : QApplication::allWidgets())
    if (widget->property("orvanta_id").toULongLong() == element) return widget;
  return nullptr;
}

// Keeps a video stretched over the element it shows in, as the element changes size,
// until the script places it itself.
class FollowParentSize : public QObject {
 public:
  FollowParentSize(QWidget* video, QWidget* parent) : QObject(video), video_(video) {
    parent->installEventFilter(this);
  }
  bool placedByScript = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && !placedByScript)
      video_->setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
  }

 private:
  QWidget* video_;
};

class QtMediaPlayer : public MediaPlayer {
 public:
  QtMediaPlayer() { player_.setAudioOutput(&audio_); }
  ~QtMediaPlayer() override {
    player_.stop();
    delete video_.data();  // gone already when its element was removed first
  }

  // Loads `path`; false when the file cannot be played. Waits for the player to read
  // the file, a few seconds at most, so that a length can be asked at once.
  bool load(const std::string& path, uint64_t element, std::string& error) {
    player_.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
      const QMediaPlayer::MediaStatus status = player_.mediaStatus();
      if (status == QMediaPlayer::InvalidMedia || player_.error() != QMediaPlayer::NoError) {
        error = player_.errorString().toStdString();
        if (error.empty()) error = "the file cannot be played";
        return false;
      }
      if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) break;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (player_.hasVideo()) {
      QWidget* parent = element ? elementWidget(element) : nullptr;
      if (element && !parent) {
        error = "the element to show the video in is gone";
        return false;
      }
      video_ = new QVideoWidget(parent);
      player_.setVideoOutput(video_.data());
      if (parent) {
        video_->setGeometry(parent->rect());
        follow_ = new FollowParentSize(video_.data(), parent);
      } else {
        video_->resize(videoSizeOr(QSize(640, 360)));
      }
    }
    return true;
  }

  void play(std::optional<int64_t> from, std::optional<int64_t> to) override {
    to_ = to && *to >= 0 ? *to : -1;
    if (from) player_.setPosition(*from);
    if (video_) video_->show();
    stopped_ = false;
    player_.play();
    settle();
  }
  void stop() override {
    const qint64 at = player_.position();
    player_.pause();
    player_.setPosition(at);
    stopped_ = true;
    settle();
  }
  void pause() override {
    player_.pause();
    settle();
  }
  void resume() override {
    if (player_.playbackState() == QMediaPlayer::PausedState && !stopped_) player_.play();
    settle();
  }
  void seek(int64_t milliseconds) override {
    player_.pause();
    player_.setPosition(milliseconds);
    stopped_ = true;
    settle();
  }
  void setRepeat(bool on) override {
    player_.setLoops(on ? QMediaPlayer::Infinite : QMediaPlayer::Once);
  }
  Mode mode() override {
    QCoreApplication::processEvents();
    if (to_ >= 0 && player_.position() >= to_ &&
        player_.playbackState() == QMediaPlayer::PlayingState) {
      player_.pause();
      stopped_ = true;
    }
    switch (player_.playbackState()) {
      case QMediaPlayer::PlayingState:
        stopped_ = false;
        return Mode::Playing;
      case QMediaPlayer::PausedState:
        return stopped_ ? Mode::Stopped : Mode::Paused;
      default:
        return Mode::Stopped;
    }
  }
  int64_t position() override {
    QCoreApplication::processEvents();
    return player_.position();
  }
  int64_t length() override { return player_.duration(); }
  bool videoSize(int& width, int& height) override {
    if (!player_.hasVideo()) return false;
    const QSize size = videoSizeOr(QSize());
    width = size.width();
    height = size.height();
    return true;
  }
  bool setVolume(double level) override {
    audio_.setVolume(static_cast<float>(level));
    return true;
  }
  // GStreamer plays faster by taking the samples faster, so the pitch rises with the speed.
  bool setSpeed(double speed) override {
    player_.setPlaybackRate(speed);
    settle();
    return true;
  }
  double volume() override { return audio_.volume(); }
  double speed() override { return player_.playbackRate(); }
  bool putWindow(int x, int y, int width, int height) override {
    if (!video_) return false;
    if (follow_) follow_->placedByScript = true;
    video_->setGeometry(x, y, width, height);
    return true;
  }

 private:
  QSize videoSizeOr(QSize otherwise) {
    const QVariant resolution = player_.metaData().value(QMediaMetaData::Resolution);
    return resolution.isValid() ? resolution.toSize() : otherwise;
  }
  // Lets the player take the change before the script asks for its state.
  void settle() { QCoreApplication::processEvents(); }

  QMediaPlayer player_;
  QAudioOutput audio_;
  QPointer<QVideoWidget> video_;
  QPointer<FollowParentSize> follow_;
  int64_t to_ = -1;
  bool stopped_ = false;  // paused by a stop, which the player cannot tell from a pause
};

class QtMediaBackend : public MediaBackend {
 public:
  std::unique_ptr<MediaPlayer> open(const std::string& path, uint64_t element,
                                    std::string& error) override {
    auto player = std::make_unique<QtMediaPlayer>();
    if (!player->load(path, element, error)) return nullptr;
    return player;
  }
};

}  // namespace
}  // namespace orv

// The program looks this up after loading the module; the window module has made the
// application object by then.
extern "C" __attribute__((visibility("default"))) orv::MediaBackend* orvanta_make_media_backend() {
  // GStreamer plays without a sound card; the FFmpeg backend of this Qt does not.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  if (!QCoreApplication::instance()) return nullptr;
  return new orv::QtMediaBackend();
}
