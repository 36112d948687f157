// The note player: reads each voice's tokens and keeps every voice in time with the
// others, one short cycle after another, as the notes' lengths say.
#include "library/music.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "util/japanese.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {

int64_t SystemMusicClock::now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemMusicClock::sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// UnknownNoteName, and any value outside the enumeration, fall through to the unknown-note-name
// text.
ErrorText NotationMistakeMessage(NotationMistake mistake) {
  switch (mistake) {
    case NotationMistake::MissingChordEnd:
      return ErrorText::NotationMissingChordEnd;
    case NotationMistake::MissingTupletEnd:
      return ErrorText::NotationMissingTupletEnd;
    case NotationMistake::UnknownNoteName:
      break;
  }
  return ErrorText::NotationUnknownNoteName;
}

namespace {

// Note names and their semitones above "ド".
struct NoteName {
  const char16_t* name;
  int semitone;
};
// "ファ" is two characters, which is why playNote tries a two-character name before a one-character
// one.
constexpr NoteName kNoteNames[] = {
    {u"ド", 0}, {u"レ", 2}, {u"ミ", 4}, {u"ファ", 5}, {u"ソ", 7}, {u"ラ", 9}, {u"シ", 11},
};

int semitoneOf(TextView name) {
  for (const NoteName& n : kNoteNames)
    if (name == n.name) return n.semitone;
  return -1;
}

// The cycle of the scheduler: each voice takes its next token when its note has ended.
constexpr int kCycleMilliseconds = 10;

struct SoundingNote {
  int channel;
  int note;
};

struct Voice {
  TextList tokens;
  // index is fixed by the voice's position and gives the channel of program changes. channel, used
  // for notes, is changed by "＠".
  int index = 0;  // also the channel of its program changes
  int channel = 0;
  int velocity = 127;
  int program = 1;
  // At base 60, "ド" sounds as note 60. Each "上" or "下" moves the base by 12.
  int baseNote = 60;
  int lengthCode = 4;
  int64_t endTime = -1;  // -1: ready for the next token
  size_t tokenIndex = 0;
  std::vector<SoundingNote> sounding;
  double tupletNoteTime = 0;  // seconds a note inside a tuplet group; 0 outside

  TextView token(size_t i) const { return i < tokens.size() ? TextView(tokens[i]) : TextView(); }
};

bool contains(TextView text, TextView part) {
  return text.find(part) != TextView::npos;
}

// A whole number written at the start of `text` (full-width digits too); nullopt when
// the text does not start with one.
std::optional<int> leadingWholeNumber(TextView text) {
  // Full-width digits are made half-width and leading spaces are skipped, so "８" gives 8. "．" or
  // "" gives nullopt, which leaves the voice's length unchanged.
  const Text narrow = toHalfWidth(text);
  size_t i = 0;
  while (i < narrow.size() && narrow[i] == u' ') ++i;
  if (i >= narrow.size() || narrow[i] < u'0' || narrow[i] > u'9') return std::nullopt;
  return static_cast<int>(ToNumber(narrow));
}

int numberAfter(TextView token, size_t prefix) {
  const double n = ToNumber(token.substr(prefix));
  // Non-finite values and values beyond two billion become 0, keeping the cast to int defined.
  if (!std::isfinite(n) || std::fabs(n) > 2e9) return 0;
  return static_cast<int>(n);
}

class Performance {
 public:
  Performance(int tempo, MidiOut& out, MusicClock& clock, const PerformanceHooks& hooks)
      : tempo_(tempo), out_(out), clock_(clock), hooks_(hooks) {}

  void run(TextView text, int instrument) {
    // Ideographic spaces become plain spaces so that both kinds separate tokens. "^" becomes "＾",
    // the only tie mark lengthSeconds recognizes.
    Text prepared = replaceAll(replaceAll(text, u"\u3000", u" "), u"^", u"＾");
    const TextList voiceTexts = SplitArrayText(prepared);
    size_t longest = 0;
    for (size_t i = 0; i < voiceTexts.size(); ++i) {
      Voice v;
      v.index = static_cast<int>(i);
      // Voices past the sixteenth wrap back onto channels 0 to 15, sharing them with earlier
      // voices.
      v.channel = v.index & 0x0F;
      v.program = instrument;
      out_.send(MidiShortMessage(0xC0 + (v.index & 0x0F), instrument, 0));
      v.tokens = split(voiceTexts[i], u" ");
      voices_.push_back(std::move(v));
      if (voices_[i].tokens.size() > voices_[longest].tokens.size()) longest = i;
    }
    if (voices_.empty()) return;
    for (;;) {
      if (hooks_.stopRequested && hooks_.stopRequested()) break;
      const Voice& lead = voices_[longest];
      // The lead voice passes this test only after one empty step past its last token, taken once
      // its last note ended, so that note is heard in full. Notes of other voices still sounding
      // are then silenced after the loop.
      if (lead.tokenIndex >= lead.tokens.size() + 1) break;
      for (Voice& v : voices_) {
        // A voice takes one token per cycle. Tokens that sound nothing (＠, ＃, 上, 下, 音量) leave
        // endTime at -1, so each still costs one 10 ms cycle.
        if (v.endTime != -1) continue;
        processToken(v);
        ++v.tokenIndex;
      }
      const int64_t now = clock_.now();
      for (Voice& v : voices_) {
        // A note is silenced in the first cycle at or after its end time, and the voice takes its
        // next token in the following cycle.
        if (v.endTime == -1 || now < v.endTime) continue;
        silence(v);
        v.endTime = -1;
      }
      // Events are delivered between cycles while notes play. A stop request is seen at the start
      // of the next cycle.
      if (hooks_.deliverEvents) hooks_.deliverEvents();
      clock_.sleep(kCycleMilliseconds);
    }
    // Whether it ran to its end or was stopped, no note is left sounding.
    for (Voice& v : voices_) silence(v);
  }

 private:
  void silence(Voice& v) {
    for (const SoundingNote& n : v.sounding)
      out_.send(MidiShortMessage(0x80 + n.channel, n.note, 0));
    v.sounding.clear();
  }

  void report(NotationMistake text, TextView token) {
    if (hooks_.report) hooks_.report(text, token);
  }

  // Seconds of a length code at the tempo.
  double codeSeconds(int code) const {
    // At tempo 120 a quarter lasts 0.5 s, code 8 lasts 0.25 s and code 1 lasts 2 s. Any other code
    // lasts 0 s.
    const double quarter = 60.0 / tempo_;
    switch (code) {
      case 1:
        return 4 * quarter;
      case 2:
        return 2 * quarter;
      case 4:
        return quarter;
      case 8:
        return 0.5 * quarter;
      case 16:
        return 0.25 * quarter;
      case 32:
        return 0.125 * quarter;
      default:
        return 0;
    }
  }

  // A length text ("8", "4.", "4＾8", "" for the voice's current length) in seconds; a
  // number read becomes the voice's length for the notes that follow.
  double lengthSeconds(Voice& v, TextView text) {
    // Tied pieces are summed, each read as its own length text. "4＾8" at tempo 120 gives 0.5 +
    // 0.25 = 0.75 s and leaves the voice's length at 8.
    if (contains(text, u"＾")) {
      double total = 0;
      for (const Text& piece : split(text, u"＾")) total += lengthSeconds(v, piece);
      return total;
    }
    if (!text.empty())
      if (std::optional<int> code = leadingWholeNumber(text)) v.lengthCode = *code;
    double seconds = codeSeconds(v.lengthCode);
    // A dot anywhere, half- or full-width, adds half the length: "4." at tempo 120 lasts 0.75 s.
    if (contains(text, u".") || contains(text, u"．")) seconds *= 1.5;
    return seconds;
  }

  int64_t endAfter(double seconds) const {
    // The end time is rounded to whole milliseconds: 0.16667 s ends 167 ms from now.
    return clock_.now() + static_cast<int64_t>(std::llround(seconds * 1000));
  }

  void processToken(Voice& v) {
    // endTime is cleared first, so a token that sounds nothing leaves the voice ready for the next
    // cycle.
    v.endTime = -1;
    const Text token(v.token(v.tokenIndex));
    if (token.empty()) return;
    const char16_t first = token[0];
    if (first == u'＠') {
      v.channel = numberAfter(token, 1) & 0x0F;
    } else if (first == u'＃') {
      v.program = numberAfter(token, 1);
      out_.send(MidiShortMessage(0xC0 + (v.index & 0x0F), v.program, 0));
    } else if (first == u'（') {
      playChord(v, token.substr(1));
    } else if (first == u'｛') {
      startTuplet(v, token.substr(1));
    } else if (token == u"上") {
      v.baseNote += 12;
    } else if (token == u"下") {
      v.baseNote -= 12;
    } else if (token.starts_with(u"音量")) {
      // Velocities above 127 are capped at 127.
      v.velocity = std::min(numberAfter(token, 2), 127);
    } else if (token.starts_with(u"休み")) {
      rest(v, TextView(token).substr(2), token);
    } else {
      playNote(v, token);
    }
  }

  void rest(Voice& v, TextView lengthText, TextView token) {
    double seconds;
    // Inside a tuplet group, a rest takes the group's share of time. The token holding "｝" ends
    // the group.
    if (v.tupletNoteTime != 0) {
      seconds = v.tupletNoteTime;
      if (contains(token, u"｝")) v.tupletNoteTime = 0;
    } else {
      seconds = lengthSeconds(v, lengthText);
    }
    v.endTime = endAfter(seconds);
  }

  void playNote(Voice& v, TextView token) {
    int value = -1;
    TextView lengthText;
    // Two-character names are tried first. "ファ＃8" gives semitone 5, the sharp makes it 6, the
    // length is "8", and at base 60 the note is 66.
    if (token.size() >= 2 && (value = semitoneOf(token.substr(0, 2))) >= 0) {
      lengthText = token.substr(2);
    } else {
      value = semitoneOf(token.substr(0, 1));
      lengthText = token.substr(1);
    }
    if (contains(token, u"＃")) {
      value += 1;
      // The mark is taken to stand right after the name, so it is dropped from the length text.
      if (!lengthText.empty()) lengthText.remove_prefix(1);
    } else if (contains(token, u"ｂ")) {
      value -= 1;
      if (!lengthText.empty()) lengthText.remove_prefix(1);
    }
    if (value < 0) {
      // An unknown name sounds nothing and leaves endTime at -1, so the voice moves on in the next
      // cycle.
      report(NotationMistake::UnknownNoteName, token);
      return;
    }
    double seconds;
    if (v.tupletNoteTime != 0) {
      seconds = v.tupletNoteTime;
      if (contains(token, u"｝")) v.tupletNoteTime = 0;
    } else {
      seconds = lengthSeconds(v, lengthText);
    }
    v.endTime = endAfter(seconds);
    // The note is masked to 0–127, so a note pushed past that range wraps around.
    const int note = (value + v.baseNote) & 0x7F;
    out_.send(MidiShortMessage(0x90 + v.channel, note, v.velocity));
    // The note is kept with its channel, so silence sends the note-off on the channel it started
    // on even if "＠" changes the channel meanwhile.
    v.sounding.push_back({v.channel, note});
  }

  // Notes up to the token that holds "）" start together; the chord lasts the length
  // written after "）".
  void playChord(Voice& v, TextView firstToken) {
    Text token(firstToken);
    const size_t start = v.tokenIndex;
    // Each token before the closing one starts at once, all within this cycle. tokenIndex moves
    // past those tokens, so run's increment then steps over the closing token. In "（ド ミ ソ）2", ド
    // and ミ start here, and "ソ" and the length "2" come from the last token.
    while (!contains(token, u"）")) {
      if (v.tokenIndex >= v.tokens.size()) {
        // Without its end the chord lasts the voice's current length.
        report(NotationMistake::MissingChordEnd, v.token(start));
        v.endTime = endAfter(lengthSeconds(v, u""));
        return;
      }
      playNote(v, token);
      ++v.tokenIndex;
      token = Text(v.token(v.tokenIndex));
    }
    const size_t close = token.find(u"）");
    const Text lengthText = token.substr(close + 1);
    token.resize(close);
    if (!token.empty()) playNote(v, token);
    // The chord's length overrides the end times set by its notes.
    v.endTime = endAfter(lengthSeconds(v, lengthText));
  }

  // A group whose notes share the length written after "｝".
  void startTuplet(Voice& v, TextView firstToken) {
    // The search for "｝" does not move tokenIndex; the group's later notes come one per step
    // through processToken.
    size_t closing = v.tokenIndex;
    TextView closeToken = firstToken;
    while (!contains(closeToken, u"｝")) {
      if (++closing >= v.tokens.size()) {
        report(NotationMistake::MissingTupletEnd, v.token(v.tokenIndex));
        // Without "｝", the first token plays as an ordinary note.
        playNote(v, firstToken);
        return;
      }
      closeToken = v.token(closing);
    }
    const TextView total = closeToken.substr(closeToken.find(u"｝") + 1);
    // The count includes the first and closing tokens. "｛ド レ ミ｝4" at tempo 120 gives 3 notes of
    // 0.5/3 ≈ 0.167 s each.
    const size_t count = closing - v.tokenIndex + 1;
    v.tupletNoteTime = lengthSeconds(v, total) / static_cast<double>(count);
    if (firstToken.starts_with(u"休み"))
      rest(v, firstToken.substr(2), firstToken);
    else
      playNote(v, firstToken);
  }

  int tempo_;
  MidiOut& out_;
  MusicClock& clock_;
  const PerformanceHooks& hooks_;
  std::vector<Voice> voices_;
};

}  // namespace

void PerformNotation(TextView text, int tempo, int instrument, MidiOut& out, MusicClock& clock,
                     const PerformanceHooks& hooks) {
  const Text trimmed = trim(text);
  if (trimmed.empty()) return;
  // Tempo 0 means 120. Blank text plays nothing and sends no program change.
  Performance(tempo == 0 ? 120 : tempo, out, clock, hooks).run(trimmed, instrument);
}

}  // namespace orv
