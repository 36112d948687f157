// The media player of a run: which medium plays and how, the five playback commands, the
// note player, the properties of the media words and the command strings of "命令".
#include "library/media.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/binding.h"
#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/media_service.h"
#include "core/object_access.h"
#include "library/families.h"
#include "library/media_settings.h"
#include "library/media_tags.h"
#include "library/midi_output.h"
#include "library/music.h"
#include "ui/display_ui.h"
#include "util/encoding.h"
#include "util/japanese.h"
#include "util/midi_file.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/program_modules.h"

namespace orv {

// ---- the media command interpreter ----

namespace {

Text lowerAscii(TextView text) {
  Text out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// to_string writes plain decimal with a leading '-' for negatives, so -1 gives "-1".
Text numberText(int64_t n) {
  return fromUtf8(std::to_string(n));
}

// stat follows symbolic links, so a link to a file counts. A folder, a missing path or a failed
// stat gives false.
bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Expects an extension in the form extensionOf returns it: lowered and with its dot.
bool isMidiExtension(TextView extension) {
  return extension == u".mid" || extension == u".midi" || extension == u".rim" ||
         extension == u".rmi";
}

// Only a dot after the last '/' or '\' counts. "music/a.MID" gives ".mid", "v1.2/readme" gives "",
// and "a.tar.gz" gives ".gz".
Text extensionOf(TextView path) {
  const size_t dot = path.rfind(u'.');
  const size_t slash = path.find_last_of(u"/\\");
  if (dot == TextView::npos || (slash != TextView::npos && dot < slash)) return {};
  return lowerAscii(path.substr(dot));
}

// The media devices' own texts, which error 499 shows as the device's reason.
Text deviceError(ErrorDetail error, TextView part = {}, TextView reason = {}) {
  return ErrorDetailText(error, part, reason);
}

}  // namespace

MediaPlayer* MciInterpreter::find(TextView alias) {
  // Names are stored lowered, so lowering the alias makes lookup ignore case. The pointer is owned
  // by devices_ and goes away when that device is closed.
  const Text key = lowerAscii(alias);
  for (auto& [name, device] : devices_)
    if (name == key) return device.player.get();
  return nullptr;
}

bool MciInterpreter::run(TextView text, Text& reply, Text& error) {
  Text unreadable;
  // A string the parser rejects becomes an unknown-command error naming the unreadable part.
  // Otherwise the parsed command runs.
  std::optional<MciCommand> command = ParseMciCommand(text, unreadable);
  if (!command) {
    error = deviceError(ErrorDetail::MciUnknownCommand, unreadable);
    return false;
  }
  return run(*command, reply, error);
}

bool MciInterpreter::open(const MciCommand& c, Text& error) {
  // The device is registered under its alias when one is given, and otherwise under its name or
  // path, lowered. Later commands must name it that way.
  const Text key = lowerAscii(c.alias.empty() ? c.device : c.alias);
  // An audio CD is refused whether it is named as the device or as the type.
  if (lowerAscii(c.device) == u"cdaudio" || c.type == u"cdaudio") {
    error = deviceError(ErrorDetail::MciNoCdAudio);
    return false;
  }
  // An open under a name already in use fails rather than replacing the existing player.
  if (find(key)) {
    error = deviceError(ErrorDetail::MciAlreadyOpen, key);
    return false;
  }
  const std::string path = toSystemPathIgnoringCase(c.device);
  if (!isRegularFile(path)) {
    error = deviceError(ErrorDetail::MciCannotOpen, c.device);
    return false;
  }
  std::unique_ptr<MediaPlayer> player;
  std::string why;
  // The player is chosen in this order. First, the MIDI player, for type "sequencer" or for a MIDI
  // extension with no type. Next, the backend when one is available, given the parent window id
  // when it is positive and 0 otherwise. Last, with no backend, a silent player of the file's
  // length when SoundFileLength finds one.
  if (c.type == u"sequencer" || (c.type.empty() && isMidiExtension(extensionOf(c.device)))) {
    player = OpenMidiFilePlayer(path, why);
  } else if (MediaBackend* b = backend ? backend() : nullptr) {
    player = b->open(path, c.parent && *c.parent > 0 ? static_cast<uint64_t>(*c.parent) : 0, why);
  } else if (std::optional<int64_t> length = SoundFileLength(path)) {
    player = MakeSilentPlayer(*length);
  }
  if (!player) {
    // Uses the player's own reason when it gave one, and otherwise the generic no-player text.
    error =
        deviceError(ErrorDetail::MciCannotOpen, c.device,
                    why.empty() ? ErrorDetailText(ErrorDetail::MciNoPlayerForFile) : fromUtf8(why));
    return false;
  }
  // The device entry takes ownership of the player; it lives until close or "close all".
  devices_.emplace_back(key, Device{std::move(player)});
  return true;
}

bool MciInterpreter::run(const MciCommand& c, Text& reply, Text& error) {
  // The reply is cleared, so commands that answer nothing leave it empty.
  reply.clear();
  if (c.verb == MciVerb::Open) return open(c, error);
  const Text key = lowerAscii(c.device);
  // "close all", in any case, drops every device before any lookup, so it succeeds even with
  // nothing open.
  if (c.verb == MciVerb::Close && key == u"all") {
    devices_.clear();
    return true;
  }
  // Lookup uses the lowered device word, so commands after open name the alias ("play orvmedia"),
  // not the path.
  auto it =
      std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d.first == key; });
  if (it == devices_.end()) {
    error = key == u"cdaudio" ? deviceError(ErrorDetail::MciNoCdAudio)
                              : deviceError(ErrorDetail::MciDeviceNotOpen, c.device);
    return false;
  }
  Device& device = it->second;
  MediaPlayer& player = *device.player;
  switch (c.verb) {
    case MciVerb::Open:
      break;
    case MciVerb::Close:
      devices_.erase(it);
      break;
    case MciVerb::Play:
      player.play(c.from, c.to);
      break;
    case MciVerb::Stop:
      player.stop();
      break;
    case MciVerb::Pause:
      player.pause();
      break;
    case MciVerb::Resume:
      player.resume();
      break;
    case MciVerb::Seek:
      // With no target, "to end" (-1) or any negative place, seek goes to the player's length.
      player.seek(c.from && *c.from >= 0 ? *c.from : player.length());
      break;
    case MciVerb::Set:
      // The format is kept per device and returned by "status time format". Positions and lengths
      // below are replied in the player's own units whatever it says.
      device.timeFormat = c.timeFormat;
      break;
    case MciVerb::Status:
      switch (c.item) {
        case MciStatusItem::Mode:
          switch (player.mode()) {
            case MediaPlayer::Mode::Playing:
              reply = u"playing";
              break;
            case MediaPlayer::Mode::Paused:
              reply = u"paused";
              break;
            case MediaPlayer::Mode::Stopped:
              reply = u"stopped";
              break;
          }
          break;
        case MciStatusItem::Position:
          reply = numberText(player.position());
          break;
        case MciStatusItem::Length:
        // The track of "length track N" is not used here; both items report the whole length.
        case MciStatusItem::TrackLength:
          reply = numberText(player.length());
          break;
        case MciStatusItem::NumberOfTracks:
          // Every device reports one track and reports itself ready.
          reply = u"1";
          break;
        case MciStatusItem::TimeFormat:
          reply = device.timeFormat;
          break;
        case MciStatusItem::Ready:
          reply = u"true";
          break;
      }
      break;
    case MciVerb::Where: {
      int width = 0, height = 0;
      player.videoSize(width, height);
      // Both source and destination reply "0 0 width height", so a 640×480 video gives "0 0 640
      // 480".
      reply = u"0 0 " + numberText(width) + u" " + numberText(height);
      break;
    }
    case MciVerb::Put:
      // The rectangle values are narrowed to int. A player without a video window returns false,
      // which becomes a no-window error.
      if (!player.putWindow(static_cast<int>(c.rectangle[0]), static_cast<int>(c.rectangle[1]),
                            static_cast<int>(c.rectangle[2]), static_cast<int>(c.rectangle[3]))) {
        error = deviceError(ErrorDetail::MciNoVideoWindow, c.device);
        return false;
      }
      break;
  }
  return true;
}

void RecordMidiTo(const std::string& path) {
  // Recording goes through the shared MIDI port; both calls pass the port's result straight
  // through.
  MidiPort::instance().recordTo(path);
}

bool FinishMidiRecording(std::string& error) {
  return MidiPort::instance().finishRecording(error);
}

// ---- the media player of the run ----

namespace {

// Every medium the run's player opens takes this alias. The command strings below spell it
// literally as "orvmedia", so the two must stay alike.
constexpr TextView kAlias = u"orvmedia";

// kind says what the run's player has open, and is kNoMedia after stopSequence. state records what
// the commands last asked for, not what the player reports.
enum MediaKind : int { kCdAudio = 0, kSequencer = 1, kOtherMedia = 2, kMp3 = 3, kNoMedia = 4 };
enum MediaState : int { kPlaying = 0, kStopped = 1, kPaused = 2 };

// Sound and video files play on Qt Multimedia where there is a display, and headless
// where a sound device takes the sound (unless ORVANTA_AUDIO is "none"); other headless
// runs (a server, CI) play them on the silent player, which keeps the same timing and state.
MediaBackend* qtMediaBackend(Orv& engine) {
#ifdef ORVANTA_MEDIA_MODULE
  // With no display and MakesSound false there is no backend. This check runs on every call,
  // before the cache is consulted.
  if (!dynamic_cast<DisplayUi*>(&engine.ui) &&
      !MakesSound(std::getenv("ORVANTA_AUDIO"), SoundDeviceExists()))
    return nullptr;
  // The module is loaded at most once per process. Whatever the first attempt past the check
  // finds, null included, is returned from then on.
  static MediaBackend* backend = nullptr;
  static bool tried = false;
  if (tried) return backend;
  tried = true;
  // The window module makes the application object the player needs.
  if (!engine.ui.objects().pictures()) return nullptr;
  std::string errors;
  // A module that fails to load, or lacks the factory symbol, leaves backend null. The text in
  // errors is not used.
  if (void* handle = OpenProgramModule(ORVANTA_MEDIA_MODULE, ORVANTA_MEDIA_MODULE_DIR, errors)) {
    using Make = MediaBackend* (*)();
    if (auto make = reinterpret_cast<Make>(::dlsym(handle, "orvanta_make_media_backend")))
      backend = make();
  }
  return backend;
#else
  (void)engine;
  return nullptr;
#endif
}

// Whole seconds as minutes and seconds, "03:07".
Text minutesAndSeconds(double seconds) {
  // Rounds to whole seconds, and minutes are not wrapped into hours: 187.4 gives "03:07" and 3725
  // gives "62:05".
  const long long s = std::llround(seconds);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", s / 60, s % 60);
  return fromUtf8(buffer);
}

// One media state for the whole process: which medium is open (kind), what was last asked of it
// (state), the MP3 tags and settings, and the handshake with a running note performance. Commands
// and property calls reach the player through mci, as strings or built commands addressed to
// kAlias or "cdaudio".
class MediaCenter : public MediaService {
 public:
  MciInterpreter mci;
  int kind = kNoMedia;
  int state = kStopped;
  // The path of the medium last started; stopSequence leaves it as it was.
  Text currentFile;
  bool repeat = false;
  Text midiTitle;
  TagRecord mp3;  // the tags and sound of the MP3 file last opened
  // The MP3 player's volume (both sides alike) and speed, in percent, for the rest of the
  // run: a file opened later plays with them too.
  int volumeLeft = 100, volumeRight = 100;
  int speedPercent = 100;
  // perform sets performing while PerformNotation runs. stopSequence sets stopPerformance, which
  // the stopRequested hook reads.
  bool stopPerformance = false;
  bool performing = false;
  MidiOut* performanceOut = nullptr;       // null: the MIDI port
  MusicClock* performanceClock = nullptr;  // null: the system clock

  // Lets the interpreter reach this run's player module and elements.
  void useEngine(Orv& engine) {
    // The lambda keeps a reference to engine, so it may only run while that engine lives. send and
    // openMedium refresh it before each run, while sendChecked and sendQuietly use whatever was
    // set last.
    mci.backend = [&engine] { return qtMediaBackend(engine); };
  }
  // Sends a command string; a failure reports error 499 with the device's text and
  // gives an empty reply.
  Text send(Orv& engine, TextView text) {
    // On failure the reply is empty, and callers such as statusText and replyNumber read that
    // empty text as the answer.
    useEngine(engine);
    Text reply, error;
    if (mci.run(text, reply, error)) return reply;
    ReportError(engine, ErrorCode::MediaCommandFailed, MsgIcon::Error, error);
    return {};
  }
  // Sends a command that gives no reply; false after reporting its failure.
  bool sendChecked(Orv& engine, TextView text) {
    Text reply, error;
    if (mci.run(text, reply, error)) return true;
    ReportError(engine, ErrorCode::MediaCommandFailed, MsgIcon::Error, error);
    return false;
  }
  // Sends a command whose failure nobody is told of.
  bool sendQuietly(TextView text) {
    Text reply, error;
    return mci.run(text, reply, error);
  }
  // The open goes in as a built command rather than a string, so the path is never parsed and
  // quotes or spaces in it need no escaping. A parent of 0 leaves parent unset.
  bool openMedium(Orv& engine, const Text& path, TextView type, int64_t parent) {
    MciCommand open;
    open.verb = MciVerb::Open;
    open.device = path;
    open.type = Text(type);
    open.alias = Text(kAlias);
    if (parent) open.parent = parent;
    useEngine(engine);
    Text reply, error;
    if (mci.run(open, reply, error)) return true;
    ReportError(engine, ErrorCode::MediaCommandFailed, MsgIcon::Error, error);
    return false;
  }

  void stopSequence(Orv&) {
    // Stop and close failures are ignored, for example when the open had failed and nothing is
    // registered. kind is reset last, after setRepeat(false); by then setRepeat finds no player
    // and only clears the flag.
    switch (kind) {
      case kNoMedia:
        break;
      case kCdAudio:
        sendQuietly(u"stop cdaudio wait");
        sendQuietly(u"close cdaudio");
        state = kStopped;
        break;
      default:
        sendQuietly(u"stop orvmedia wait");
        sendQuietly(u"close orvmedia");
        state = kStopped;
        break;
    }
    // The note player stops at its next cycle; every note it or a MIDI file left on ends.
    if (performing) stopPerformance = true;
    MidiPort::instance().close();
    setRepeat(false);
    kind = kNoMedia;
  }

  // Repeat play: the player starts again from the beginning whenever it reaches its end.
  void setRepeat(bool on) {
    // A CD has no player object here, so for it only the flag changes.
    repeat = on;
    MediaPlayer* player = kind == kCdAudio ? nullptr : mci.find(kAlias);
    if (!player) return;
    player->setRepeat(on);
    // A medium that has already ended (a wave file played to its end) starts again.
    if (on && player->mode() == MediaPlayer::Mode::Stopped) {
      // play(0, nullopt) plays from the beginning to the end.
      player->play(0, std::nullopt);
      state = kPlaying;
    }
  }

  // kNoMedia gives an empty text without sending anything. Other kinds ask the player's mode and
  // turn its three English words into the script's Japanese ones. Any other reply, including the
  // empty one after a failure, is returned as it is.
  Text statusText(Orv& engine) {
    Text reply;
    switch (kind) {
      case kCdAudio:
        reply = send(engine, u"status cdaudio mode");
        break;
      case kSequencer:
      case kOtherMedia:
      case kMp3:
        reply = send(engine, u"status orvmedia mode");
        break;
      default:
        return {};
    }
    if (reply == u"playing") return u"再生中";
    if (reply == u"paused") return u"一時停止中";
    if (reply == u"stopped") return u"停止中";
    return reply;
  }

  int64_t replyNumber(Orv& engine, TextView text) {
    // The reply goes through ToNumber, and the cast truncates the result toward zero.
    return static_cast<int64_t>(ToNumber(send(engine, text)));
  }

  void start(Orv& engine, StatementRecord& record, bool wait);
  void startCd(Orv& engine, StatementRecord& record);
  void perform(Orv& engine, const Text& text);
  void pause(Orv& engine, const Text& value);
  void resume(Orv& engine);

  PropStatus getProperty(Orv& engine, TextView word, const PropRecord& record,
                         Text& result) override;
  PropStatus setProperty(Orv& engine, TextView word, const PropRecord& record) override;
  Text command(Orv& engine, TextView commandString) override { return send(engine, commandString); }
  void endOfRun(Orv& engine) override {
    stopSequence(engine);
    Text reply, error;
    mci.run(u"close all", reply, error);
    midiTitle.clear();
    volumeLeft = volumeRight = speedPercent = 100;
  }

 private:
  PropStatus cdProperty(Orv& engine, const PropRecord& r, Text* result);
  PropStatus midiProperty(Orv& engine, const PropRecord& r, Text* result);
  PropStatus videoProperty(Orv& engine, const PropRecord& r, Text* result);
  PropStatus mp3Property(Orv& engine, const PropRecord& r, Text* result);
  bool openMp3(Orv& engine, const Text& path);
  void writeTags(Orv& engine);
  void applyMp3Settings(Orv& engine);
  PropStatus mp3SettingRefused(Orv& engine, TextView why) {
    ReportMessage(engine, ErrorText::Mp3SettingNotPossible, MsgIcon::Warning, why);
    return PropStatus::Done;
  }
};

std::shared_ptr<MediaCenter> theMediaCenter() {
  // The same object serves every run of the process and is shared with the engine as its media
  // service. endOfRun puts back the title, volume and speed between runs.
  static auto center = std::make_shared<MediaCenter>();
  return center;
}

void MediaCenter::startCd(Orv& engine, StatementRecord& record) {
  StatementRecord copy = record;
  // Works on a copy of the record. extra[1] is the drive and extra[2] the track, and both are
  // optional.
  const TextList extra = BindExtra(copy, {u"の", u"ドライブ", u"トラック"});
  const Text drive = extra.size() > 1 ? trim(extra[1]) : Text();
  const Text track = extra.size() > 2 ? trim(extra[2]) : Text();
  // A drive written "Ｄ" becomes "open D: type cdaudio"; with no drive the command opens "cdaudio"
  // by name. The interpreter answers a cdaudio open with its no-CD error, which is reported here.
  const Text open =
      drive.empty() ? Text(u"open cdaudio") : u"open " + toHalfWidth(drive) + u": type cdaudio";
  Text reply, error;
  if (!mci.run(open, reply, error)) {
    ReportError(engine, ErrorCode::MediaCommandFailed, MsgIcon::Error, error);
    return;
  }
  send(engine, u"set cdaudio time format tmsf");
  Text play = u"play cdaudio";
  // The track expression is evaluated and made whole, so 3 gives "play cdaudio from 3".
  if (!track.empty())
    play += u" from " + numberText(static_cast<int64_t>(ToNumber(Evaluate(engine, track))));
  send(engine, play);
  kind = kCdAudio;
  state = kPlaying;
  currentFile.clear();
}

void MediaCenter::start(Orv& engine, StatementRecord& record, bool wait) {
  // Whatever is open is stopped and closed first, so only one medium plays at a time.
  stopSequence(engine);
  const Text value = trim(Evaluate(engine, record.object));
  // "CD" (or "ＣＤ" and the like) means the audio CD, unless a file has that name.
  const Text upper = toUpperCase(value);
  // The prefix test is on upper-cased text, so "cd", "ＣＤ" and "CDplayer" all qualify unless a file
  // of that name exists. With wait, a CD start also turns repeat on.
  if ((upper.starts_with(u"ＣＤ") || upper.starts_with(u"CD")) &&
      !isRegularFile(toSystemPathIgnoringCase(value))) {
    startCd(engine, record);
    if (kind == kCdAudio && wait) setRepeat(true);
    return;
  }
  // A name ending in "_win", in any case and longer than four characters, is reported as
  // unavailable and nothing plays.
  if (value.size() > 4 && lowerAscii(value.substr(value.size() - 4)) == u"_win") {
    // Named sounds of the desktop's sound scheme have no counterpart here.
    ReportError(engine, ErrorCode::MediaCommandFailed, MsgIcon::Error,
                ErrorDetailText(ErrorDetail::NotOnLinux, value));
    return;
  }
  // Paths are made absolute from the current folder, written with "/".
  std::string system = toSystemPathIgnoringCase(value);
  // A relative path gets the current folder in front. If getcwd fails, the path stays relative.
  if (!system.empty() && system[0] != '/') {
    if (char* here = ::getcwd(nullptr, 0)) {
      system = std::string(here) + "/" + system;
      std::free(here);
    }
  }
  const Text path = fromSystemPath(system);
  if (!isRegularFile(system)) {
    // The error names the value as written, not the resolved path.
    ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, value);
    return;
  }
  const Text extension = extensionOf(path);
  bool started = false;
  if (isMidiExtension(extension)) {
    // An unreadable file gives ReadMidiTitle an empty view. The outcome is kept for the タイトル
    // property whether or not the file then plays.
    const std::optional<Bytes> bytes = readFileBytes(system);
    const MidiTitleResult title =
        ReadMidiTitle(bytes ? std::string_view(bytes->data(), bytes->size()) : std::string_view());
    switch (title.kind) {
      case MidiTitleResult::Empty:
        midiTitle.clear();
        break;
      case MidiTitleResult::NotMidi:
        midiTitle = u"MIDIファイルではありません";
        break;
      case MidiTitleResult::NoTrack:
        midiTitle = u"トラックが見つかりません";
        break;
      case MidiTitleResult::Title:
        // Titles are written in the Japanese code page, or in UTF-8 by newer programs.
        midiTitle = isValidUtf8(title.bytes) ? fromUtf8(title.bytes) : fromCp932(title.bytes);
        break;
    }
    kind = kSequencer;  // also when the open fails
    if (openMedium(engine, path, u"sequencer", 0)) {
      // The time format is set only after play is sent. A failed play leaves started false.
      started = sendChecked(engine, u"play orvmedia");
      send(engine, u"set orvmedia time format milliseconds");
    }
  } else if (extension == u".mp3" || extension == u".mp2" || extension == u".mp1" ||
             extension == u".rmp") {
    if (openMp3(engine, path)) {
      started = sendChecked(engine, u"play orvmedia from 0");
    }
  } else {
    // Wave files, videos and anything else the player reads. A wave file keeps the state
    // and properties of the other media, so a script can ask whether it still plays.
    // A video named with で shows inside that element, stretched over it.
    const TextList extra = BindExtra(record, {u"で"});
    ObjectId element = kNoObject;
    if (!extra.empty() && !trim(extra[0]).empty()) {
      element = ResolveObject(engine, trim(extra[0]), false);
      if (element == kNoObject) return;
    }
    // The element id is passed as the parent window; openMedium sets parent only when it is
    // non-zero.
    if (openMedium(engine, path, {}, static_cast<int64_t>(element))) {
      send(engine, u"set orvmedia time format milliseconds");
      kind = kOtherMedia;
      started = sendChecked(engine, u"play orvmedia from 0");
      // A wave file played with repeat plays to its end before the command returns.
      if (wait && extension == u".wav") {
        // Polls every 10 ms while the mode reads 再生中 and no stop is requested, delivering events
        // meanwhile. When the loop ends, setRepeat(true) below finds the player stopped and starts
        // it again from 0.
        while (statusText(engine) == u"再生中" && !engine.state.stop) {
          engine.deliverEvents();
          SystemMusicClock().sleep(10);
        }
      }
    }
  }
  // If nothing started, state and currentFile keep their earlier values and repeat is not turned
  // on.
  if (!started) return;
  state = kPlaying;
  currentFile = path;
  if (wait) setRepeat(true);
}

bool MediaCenter::openMp3(Orv& engine, const Text& path) {
  // The open passes no type, so the player is chosen by extension or backend. kind becomes kMp3
  // only after a successful open.
  if (!openMedium(engine, path, {}, 0)) return false;
  kind = kMp3;
  // Starts from a fresh record, so no tag of the previous file remains. Tag read errors are
  // ignored.
  mp3 = TagRecord();
  std::string ignored;
  ReadTags(toSystemPath(path), mp3, ignored);
  mp3.path = path;
  if (mp3.seconds == 0)
    if (MediaPlayer* p = mci.find(kAlias)) mp3.seconds = static_cast<int>(p->length() / 1000);
  applyMp3Settings(engine);
  return true;
}

void MediaCenter::applyMp3Settings(Orv& engine) {
  // Applies only while an MP3 is open. volumeLeft alone is used, because the property setters keep
  // both sides equal. 80 percent volume and 150 percent speed become 0.8 and 1.5.
  MediaPlayer* player = kind == kMp3 ? mci.find(kAlias) : nullptr;
  if (!player) return;  // the next MP3 file takes them when it opens
  // A refusal by either setting reports one warning, and speed is not tried after a failed volume.
  if (!player->setVolume(volumeLeft / 100.0) || !player->setSpeed(speedPercent / 100.0))
    ReportError(engine, ErrorCode::Mp3SettingFailed, MsgIcon::Warning);
}

void MediaCenter::writeTags(Orv& engine) {
  std::string error;
  // With no MP3 opened the warning carries an empty text; otherwise it carries the path and
  // WriteTags' reason.
  if (mp3.path.empty() || !WriteTags(toSystemPath(mp3.path), mp3, error))
    ReportError(engine, ErrorCode::Mp3PlaybackFailed, MsgIcon::Warning,
                mp3.path.empty() ? Text() : mp3.path + u" : " + fromUtf8(error));
}

void MediaCenter::pause(Orv& engine, const Text& value) {
  // "プログラム" pauses the script itself, notifying the host first, and only when a host is running;
  // the medium is left alone.
  if (value == u"プログラム") {
    if (engine.hostRunning) {
      engine.raiseNotifyHost(u"報告", u"報告");
      engine.DoPause();
    }
    return;
  }
  // Pause toggles: a playing medium pauses and a paused one resumes. A stopped medium is left as
  // it is.
  const bool cd = kind == kCdAudio;
  if (kind == kNoMedia) return;
  if (state == kPlaying) {
    send(engine, cd ? u"pause cdaudio" : u"pause orvmedia");
    state = kPaused;
  } else if (state == kPaused) {
    send(engine, cd ? u"resume cdaudio" : u"resume orvmedia");
    state = kPlaying;
  }
}

void MediaCenter::resume(Orv& engine) {
  // CD and MIDI continue with a plain play, the other kinds with resume. state becomes kPlaying
  // even when no medium is open.
  switch (kind) {
    case kCdAudio:
      send(engine, u"play cdaudio");
      break;
    case kSequencer:
      send(engine, u"play orvmedia");
      break;
    case kOtherMedia:
    case kMp3:
      send(engine, u"resume orvmedia");
      break;
    default:
      break;
  }
  state = kPlaying;
}

void MediaCenter::perform(Orv& engine, const Text& text) {
  MidiPort& port = MidiPort::instance();
  std::string why;
  // The MIDI port is opened only when no substitute output is set. If it fails, the error carries
  // the port's reason.
  if (!performanceOut && !port.open(why)) {
    ReportError(engine, ErrorCode::MediaCommandFailed, MsgIcon::Error,
                deviceError(ErrorDetail::MidiSoundFontUnreadable, fromUtf8(why)));
    return;
  }
  MediaSettings& settings = mediaSettings(engine);
  // A tempo of 0 is stored back as 120, so it stays 120 for later performances too.
  if (settings.tempo == 0) settings.tempo = 120;
  PerformanceHooks hooks;
  hooks.deliverEvents = [&engine] { engine.deliverEvents(); };
  // stopRequested lets PerformNotation end early on a stop command or when the program stops.
  hooks.stopRequested = [this, &engine] { return stopPerformance || engine.state.stop; };
  hooks.report = [&engine](NotationMistake mistake, TextView token) {
    ReportMessage(engine, NotationMistakeMessage(mistake), MsgIcon::Information, token);
  };
  SystemMusicClock systemClock;
  MusicClock& clock = performanceClock ? *performanceClock : systemClock;
  MidiOut& out = performanceOut ? *performanceOut : port;
  // The flag is cleared before and after, so a stop that came in earlier does not cut this
  // performance short. A stop that ended this one does not reach the next either. The call blocks
  // until PerformNotation returns.
  stopPerformance = false;
  performing = true;
  PerformNotation(text, settings.tempo, settings.instrument, out, clock, hooks);
  performing = false;
  stopPerformance = false;
}

// ---- properties ----

PropStatus MediaCenter::getProperty(Orv& engine, TextView word, const PropRecord& record,
                                    Text& result) {
  result.clear();
  // Words are compared folded. メディア follows kind, and with nothing open it returns Done with an
  // empty result. Any word other than the three medium names goes to the video properties.
  const Text key = foldKey(word);
  if (key == foldKey(u"メディア")) {
    switch (kind) {
      case kCdAudio:
        return cdProperty(engine, record, &result);
      case kSequencer:
        return midiProperty(engine, record, &result);
      case kOtherMedia:
        return videoProperty(engine, record, &result);
      case kMp3:
        return mp3Property(engine, record, &result);
      default:
        return PropStatus::Done;
    }
  }
  if (key == foldKey(u"ＣＤ")) return cdProperty(engine, record, &result);
  if (key == foldKey(u"ＭＩＤＩ")) return midiProperty(engine, record, &result);
  if (key == foldKey(u"ＭＰ３")) return mp3Property(engine, record, &result);
  return videoProperty(engine, record, &result);
}

PropStatus MediaCenter::setProperty(Orv& engine, TextView word, const PropRecord& record) {
  // The same dispatch as getProperty, but with a null result, which tells each property function
  // to set instead of read.
  const Text key = foldKey(word);
  if (key == foldKey(u"メディア")) {
    switch (kind) {
      case kCdAudio:
        return cdProperty(engine, record, nullptr);
      case kSequencer:
        return midiProperty(engine, record, nullptr);
      case kOtherMedia:
        return videoProperty(engine, record, nullptr);
      case kMp3:
        return mp3Property(engine, record, nullptr);
      default:
        return PropStatus::Done;
    }
  }
  if (key == foldKey(u"ＣＤ")) return cdProperty(engine, record, nullptr);
  if (key == foldKey(u"ＭＩＤＩ")) return midiProperty(engine, record, nullptr);
  if (key == foldKey(u"ＭＰ３")) return mp3Property(engine, record, nullptr);
  return videoProperty(engine, record, nullptr);
}

int64_t wholeValue(const PropRecord& r) {
  // Rounds half away from zero, so 2.5 gives 3; NaN and infinities give 0.
  const double n = ToNumber(r.Value);
  return std::isfinite(n) ? std::llround(n) : 0;
}

// A property that is read only, or only set: the other direction does nothing.
PropStatus CdReadOnly() {
  return PropStatus::Done;
}

PropStatus MediaCenter::cdProperty(Orv& engine, const PropRecord& r, Text* result) {
  const Text& name = r.Name;
  // In each branch a non-null result means a read and null means a set.
  if (name == u"状態") {
    if (result) *result = statusText(engine);
    return CdReadOnly();
  }
  if (name == u"現在時間" || name == u"現在トラック") {
    // The position is in tmsf form, "tt:mm:ss:ff". "03:01:25:10" reads as 現在時間 "01:25" and 現在トラック
    // "03". Setting 現在時間 keeps the prefix "03:" and appends the value; setting 現在トラック plays that
    // track from its start, as "N:00:00:00".
    const Text position = send(engine, u"status cdaudio position");
    if (result) {
      *result = name == u"現在時間" ? position.substr(std::min<size_t>(3, position.size()), 5)
                                    : position.substr(0, 2);
    } else if (name == u"現在時間") {
      send(engine, u"play cdaudio from " + position.substr(0, 3) + r.Value);
    } else {
      send(engine, u"play cdaudio from " + numberText(wholeValue(r) & 0xFFFF) + u":00:00:00");
    }
    return PropStatus::Done;
  }
  if (name == u"時間") {
    if (result) {
      const Text position = send(engine, u"status cdaudio position");
      // Asks for the length of the track named by the position's first two characters, and reads
      // the mm:ss part of the reply.
      const Text length = send(engine, u"status cdaudio length track " + position.substr(0, 2));
      *result = length.substr(std::min<size_t>(3, length.size()), 5);
    }
    return PropStatus::Done;
  }
  if (name == u"総時間") {
    if (result) *result = send(engine, u"status cdaudio length").substr(0, 5);
    return PropStatus::Done;
  }
  if (name == u"トラック数") {
    if (result) *result = send(engine, u"status cdaudio number of tracks");
    return PropStatus::Done;
  }
  return PropStatus::NotSupported;
}

// MIDI positions are in tenths of a second, video positions in seconds.
PropStatus MediaCenter::midiProperty(Orv& engine, const PropRecord& r, Text* result) {
  // Position 12500 ms reads as 125. Setting 位置 to 25 stops the medium and plays from 2500 ms.
  const Text& name = r.Name;
  if (name == u"状態") {
    if (result) *result = statusText(engine);
  } else if (name == u"位置") {
    if (result) {
      *result =
          formatNumber(static_cast<double>(replyNumber(engine, u"status orvmedia position")) / 100);
    } else {
      send(engine, u"stop orvmedia");
      send(engine, u"play orvmedia from " + numberText(wholeValue(r) * 100));
    }
  } else if (name == u"長さ") {
    // The reader lowers command words, so "Length" is read the same as "length".
    if (result)
      *result =
          formatNumber(static_cast<double>(replyNumber(engine, u"status orvmedia Length")) / 100);
  } else if (name == u"時間") {
    // 時間 and 現在時間 read the same replies in milliseconds, as mm:ss.
    if (result)
      *result = minutesAndSeconds(replyNumber(engine, u"status orvmedia length") / 1000.0);
  } else if (name == u"現在時間") {
    if (result)
      *result = minutesAndSeconds(replyNumber(engine, u"status orvmedia position") / 1000.0);
  } else if (name == u"タイトル") {
    if (result) *result = midiTitle;
  } else {
    return PropStatus::NotSupported;
  }
  return PropStatus::Done;
}

PropStatus MediaCenter::videoProperty(Orv& engine, const PropRecord& r, Text* result) {
  const Text& name = r.Name;
  // Here a position of 12500 ms reads as 12.5. Setting 位置 to 12 waits for the stop and then plays
  // from 12000 ms; the other names are read only.
  if (name == u"状態") {
    if (result) *result = statusText(engine);
  } else if (name == u"位置") {
    if (result) {
      *result = formatNumber(static_cast<double>(replyNumber(engine, u"status orvmedia position")) /
                             1000);
    } else {
      send(engine, u"stop orvmedia wait");
      send(engine, u"play orvmedia from " + numberText(wholeValue(r) * 1000));
    }
  } else if (name == u"長さ") {
    if (result)
      *result =
          formatNumber(static_cast<double>(replyNumber(engine, u"status orvmedia length")) / 1000);
  } else if (name == u"現在時間") {
    if (result)
      *result = minutesAndSeconds(replyNumber(engine, u"status orvmedia position") / 1000.0);
  } else if (name == u"時間") {
    if (result)
      *result = minutesAndSeconds(replyNumber(engine, u"status orvmedia length") / 1000.0);
  } else {
    return PropStatus::NotSupported;
  }
  return PropStatus::Done;
}

PropStatus MediaCenter::mp3Property(Orv& engine, const PropRecord& r, Text* result) {
  const Text& name = r.Name;
  // player is null unless an MP3 is open, so position, current time and playback settings then
  // fall back to stored values or to nothing.
  MediaPlayer* player = kind == kMp3 ? mci.find(kAlias) : nullptr;
  // Each tag set writes all the tags back to the file at once.
  auto setTag = [&](auto&& change) {
    change();
    writeTags(engine);
  };
  if (name == u"ファイル名") {
    if (result) {
      *result = mp3.path;
    } else {
      // Setting the file name stops whatever plays and opens the file without playing it. A
      // missing file gives a warning, with the not-found message filled in with the value.
      stopSequence(engine);
      const Text value = trim(r.Value);
      std::string system = toSystemPathIgnoringCase(value);
      if (!isRegularFile(system)) {
        ReportError(engine, ErrorCode::Mp3PlaybackFailed, MsgIcon::Warning,
                    replaceAll(ErrorMessage(ErrorCode::FileNotFound), u"%1", value));
        return PropStatus::Done;
      }
      if (system[0] != '/')
        if (char* here = ::getcwd(nullptr, 0)) {
          system = std::string(here) + "/" + system;
          std::free(here);
        }
      // currentFile changes only when the open succeeds.
      if (openMp3(engine, fromSystemPath(system))) currentFile = mp3.path;
    }
  } else if (name == u"状態") {
    if (result) *result = statusText(engine);
  } else if (name == u"位置") {
    if (result) {
      *result = player ? numberText(player->position() / 1000) : Text(u"0");
    } else if (player) {
      // While playing, the new place restarts play from there to the end; otherwise the player
      // only seeks.
      if (player->mode() == MediaPlayer::Mode::Playing)
        player->play(wholeValue(r) * 1000, std::nullopt);
      else
        player->seek(wholeValue(r) * 1000);
    }
  } else if (name == u"長さ" || name == u"秒") {
    // Both names read the length kept in mp3.seconds, in whole seconds.
    if (result) *result = numberText(mp3.seconds);
  } else if (name == u"現在時間") {
    if (result && player)
      *result = minutesAndSeconds(static_cast<double>(player->position() / 1000));
  } else if (name == u"時間") {
    if (result && !mp3.path.empty()) *result = minutesAndSeconds(mp3.seconds);
  } else if (name == u"タイトル") {
    if (result)
      *result = mp3.title;
    else
      setTag([&] { mp3.title = r.Value; });
  } else if (name == u"アーティスト") {
    if (result)
      *result = mp3.artist;
    else
      setTag([&] { mp3.artist = r.Value; });
  } else if (name == u"アルバム") {
    if (result)
      *result = mp3.album;
    else
      setTag([&] { mp3.album = r.Value; });
  } else if (name == u"コメント") {
    if (result)
      *result = mp3.comment;
    else
      setTag([&] { mp3.comment = r.Value; });
  } else if (name == u"リリース年") {
    if (result)
      *result = mp3.year ? numberText(mp3.year) : Text();
    else
      setTag([&] { mp3.year = static_cast<int>(wholeValue(r)); });
  } else if (name == u"ジャンル") {
    if (result)
      *result = mp3.genre >= 0 ? numberText(mp3.genre) : Text();
    else
      setTag([&] { mp3.genre = static_cast<int>(wholeValue(r)); });
  } else if (name == u"サンプルレート") {
    if (result) *result = numberText(mp3.sampleRate);
  } else if (name == u"ビットレート") {
    if (result) *result = numberText(mp3.bitRate);
  } else if (name == u"スピーカ") {
    // Anything other than two channels reads as mono.
    if (result) *result = mp3.channels == 2 ? u"ステレオ" : u"モノラル";
  } else if (name == u"ボリューム" || name == u"ボリューム左" || name == u"ボリューム右") {
    if (result) {
      *result = numberText(name == u"ボリューム右" ? volumeRight : volumeLeft);
    } else {
      // The value is clamped to 0..100. With both sides at 100, setting ボリューム左 to 50 is refused
      // (left 50, right 100) and nothing changes; setting ボリューム to 50 sets both sides.
      const int v = static_cast<int>(std::clamp<int64_t>(wholeValue(r), 0, 100));
      const int left = name == u"ボリューム右" ? volumeLeft : v;
      const int right = name == u"ボリューム左" ? volumeRight : v;
      // The player has one volume for both sides.
      if (left != right)
        return mp3SettingRefused(engine, ErrorDetailText(ErrorDetail::Mp3BalanceNotOnLinux));
      volumeLeft = volumeRight = v;
      applyMp3Settings(engine);
    }
  } else if (name == u"レート" || name == u"モード") {
    // The decoder's output rate: the player hands the sound to the device at the device's
    // own rate, so only the rate it already has can be asked for.
    const int current = mp3.sampleRate;
    if (result) {
      // Only レート can be read, and only once a file was opened; モード reads empty.
      if (name == u"レート" && !mp3.path.empty()) *result = numberText(current);
    } else {
      const int64_t v = wholeValue(r);
      // モード 0 asks for 24000, 1 for 12000, and other values for the current rate. Any rate other
      // than the file's sample rate is refused.
      const int64_t wanted = name == u"レート" ? v : v == 0 ? 24000 : v == 1 ? 12000 : current;
      if (wanted != current)
        return mp3SettingRefused(
            engine, ErrorDetailText(ErrorDetail::Mp3OutputRateNotOnLinux, numberText(wanted)));
    }
  } else if (name == u"再生速度" || name == u"ピッチ") {
    // Speed in percent of the recorded one; the pitch moves with it.
    if (result) {
      *result = numberText(speedPercent);
    } else if (name == u"ピッチ") {
      // Pitch cannot be set apart from speed: only the current speed value is accepted, and it
      // changes nothing.
      if (wholeValue(r) != speedPercent)
        return mp3SettingRefused(engine, ErrorDetailText(ErrorDetail::Mp3PitchNotOnLinux));
    } else {
      const int64_t v = wholeValue(r);
      // Speed must be 1–1000 percent. 150 plays one and a half times as fast, on the open MP3 or
      // on the next one opened.
      if (v < 1 || v > 1000)
        return mp3SettingRefused(engine,
                                 ErrorDetailText(ErrorDetail::Mp3SpeedNotPositive, r.Value));
      speedPercent = static_cast<int>(v);
      applyMp3Settings(engine);
    }
  } else {
    return PropStatus::NotSupported;
  }
  return PropStatus::Done;
}

// ---- the commands ----

void CommandPlay(StatementRecord& record, ProgramState& st) {
  // 再生 starts without repeat, and リピート再生 starts with it.
  theMediaCenter()->start(*st.engine, record, false);
}

void CommandRepeatPlay(StatementRecord& record, ProgramState& st) {
  theMediaCenter()->start(*st.engine, record, true);
}

void CommandPause(StatementRecord& record, ProgramState& st) {
  // The object is trimmed but not evaluated, so "プログラム" is recognized only as written.
  theMediaCenter()->pause(*st.engine, trim(record.object));
}

void CommandResume(StatementRecord&, ProgramState& st) {
  theMediaCenter()->resume(*st.engine);
}

void CommandStop(StatementRecord&, ProgramState& st) {
  theMediaCenter()->stopSequence(*st.engine);
}

void CommandPerform(StatementRecord& record, ProgramState& st) {
  Orv& engine = *st.engine;
  // The notation text is evaluated first, and the performance runs before the command returns.
  theMediaCenter()->perform(engine, Evaluate(engine, record.object));
}

}  // namespace

void SetPerformanceDevices(MidiOut* out, MusicClock* clock) {
  // Null for either one restores the MIDI port or the system clock for later performances.
  theMediaCenter()->performanceOut = out;
  theMediaCenter()->performanceClock = clock;
}

void RegisterMedia(Orv& engine) {
  // Binds the six command words to this file's handlers, all of which act on the one MediaCenter.
  BindCommands(engine, {
                           {u"再生", CommandPlay},
                           {u"リピート再生", CommandRepeatPlay},
                           {u"一時停止", CommandPause},
                           {u"再開", CommandResume},
                           {u"停止", CommandStop},
                           {u"演奏", CommandPerform},
                       });
  // Installing the center as the media service is how property calls, command strings and the end
  // of a run reach it.
  SetEngineMediaService(engine, theMediaCenter());
}

}  // namespace orv
