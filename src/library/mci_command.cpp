// Reading media command strings word by word.
#include "library/mci_command.h"

#include <charconv>
#include <string>

namespace orv {
namespace {

// Blanks between words are space, tab, the ideographic space U+3000, CR and LF. Any run of them
// separates words, so "play  x" and "play\tx" read alike.
bool isSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\u3000' || c == u'\r' || c == u'\n';
}

// Folds only ASCII A–Z. Full-width and other letters keep their case, so keywords match only when
// written in ASCII letters.
Text lower(TextView word) {
  Text out(word);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// Splits on runs of blanks and never yields an empty word. Leading and trailing blanks are
// dropped, and an all-blank text gives an empty list.
std::vector<Text> words(TextView text) {
  std::vector<Text> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

// The whole word must be a base-10 integer that fits int64_t. A leading '-' is allowed but '+' is
// not. Any character above 0x7F, trailing letters ("12ms"), an empty word or a value too large for
// int64_t all give nullopt.
std::optional<int64_t> number(TextView word) {
  std::string ascii;
  for (char16_t c : word) {
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  int64_t value = 0;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
  return value;
}

struct VerbName {
  const char16_t* name;
  MciVerb verb;
};
// Verb spellings in lower case, compared with the lowered first word of the command.
constexpr VerbName kVerbs[] = {
    {u"open", MciVerb::Open},   {u"close", MciVerb::Close}, {u"play", MciVerb::Play},
    {u"stop", MciVerb::Stop},   {u"pause", MciVerb::Pause}, {u"resume", MciVerb::Resume},
    {u"seek", MciVerb::Seek},   {u"set", MciVerb::Set},     {u"status", MciVerb::Status},
    {u"where", MciVerb::Where}, {u"put", MciVerb::Put},
};

// Reads the words after the device; false with `error` at the first word it cannot use.
class ArgumentReader {
 public:
  ArgumentReader(std::vector<Text> rest, MciCommand& command, Text& error)
      : rest_(std::move(rest)), c_(command), error_(error) {}

  // Walks the words once. "wait" and "notify" may stand anywhere for any verb, and wait ends true
  // if "wait" appears at least once. When readWord fails, error_ gets the last word consumed,
  // which may be an argument taken by next rather than the keyword, unless a more specific text
  // was already set.
  bool read() {
    while (i_ < rest_.size()) {
      const Text word = lower(rest_[i_++]);
      if (word == u"wait" || word == u"notify") {
        c_.wait = c_.wait || word == u"wait";
        continue;
      }
      if (!readWord(word)) {
        if (error_.empty()) error_ = rest_[i_ - 1];
        return false;
      }
    }
    // These checks come only after every word is read: status needs an item, and where and put
    // need their rectangle word. Otherwise the fixed error text is set.
    if ((c_.verb == MciVerb::Status && !sawItem_) ||
        ((c_.verb == MciVerb::Where || c_.verb == MciVerb::Put) && c_.rectangleOf.empty())) {
      error_ = u"…";
      return false;
    }
    return true;
  }

 private:
  // Hands back the next word as written, with its case kept, and advances. At the end it returns
  // false without touching error_.
  bool next(Text& out) {
    if (i_ >= rest_.size()) return false;
    out = rest_[i_++];
    return true;
  }
  bool nextNumber(int64_t& out) {
    Text w;
    if (!next(w)) return false;
    std::optional<int64_t> n = number(w);
    if (!n) {
      error_ = w;
      return false;
    }
    out = *n;
    return true;
  }
  // A place to play from or to: milliseconds, or track:minutes:seconds:frames.
  bool nextPlace(std::optional<int64_t>& out) {
    Text w;
    if (!next(w)) return false;
    // A colon form such as "3:00:10:00" is kept whole in position and gives 3, the part before the
    // first colon, as the place. If that part is not a number the result is false, with error_
    // left for read to fill with the word.
    if (w.find(u':') != Text::npos) {
      c_.position = w;
      std::optional<int64_t> track = number(TextView(w).substr(0, w.find(u':')));
      if (!track) return false;
      out = *track;
      return true;
    }
    const Text l = lower(w);
    // "start" gives 0 and "end" gives -1; the interpreter's seek turns a negative place into the
    // medium's length.
    if (l == u"start") {
      out = 0;
      return true;
    }
    if (l == u"end") {
      out = -1;
      return true;
    }
    out = number(w);
    if (!out) error_ = w;
    return out.has_value();
  }

  // `word` is already lowered. Each branch returns whether it could use the word together with any
  // arguments it takes after it.
  bool readWord(const Text& word) {
    switch (c_.verb) {
      case MciVerb::Open: {
        int64_t n = 0;
        // The type is stored lowered, so "Sequencer" later compares equal to "sequencer".
        if (word == u"type") return next(c_.type) && (c_.type = lower(c_.type), true);
        if (word == u"alias") return next(c_.alias);
        if (word == u"parent") return nextNumber(n) && (c_.parent = n, true);
        if (word == u"style") return nextNumber(n) && (c_.style = n, true);
        // "shareable" is accepted and leaves the command unchanged.
        return word == u"shareable";
      }
      case MciVerb::Play:
        if (word == u"from") return nextPlace(c_.from);
        if (word == u"to") return nextPlace(c_.to);
        return false;
      case MciVerb::Seek:
        // Seek keeps its target in from, the same field play uses for its start.
        if (word == u"to") return nextPlace(c_.from);
        return false;
      case MciVerb::Set: {
        if (word != u"time") return false;
        Text f, format;
        // Requires exactly "time format <name>". "ms" becomes "milliseconds", so "set x time
        // format MS" stores "milliseconds".
        if (!next(f) || lower(f) != u"format" || !next(format)) return false;
        format = lower(format);
        if (format == u"ms") format = u"milliseconds";
        if (format != u"milliseconds" && format != u"tmsf") {
          error_ = format;
          return false;
        }
        c_.timeFormat = format;
        return true;
      }
      case MciVerb::Status:
        return readStatusItem(word);
      case MciVerb::Where:
        if (word != u"source" && word != u"destination") return false;
        c_.rectangleOf = word;
        return true;
      case MciVerb::Put: {
        if (word != u"window" && word != u"destination") return false;
        c_.rectangleOf = word;
        Text at;
        if (!next(at) || lower(at) != u"at") return false;
        // Four numbers must follow "at", filling rectangle in order. If one is missing, error_
        // names the last word read.
        for (int64_t& n : c_.rectangle)
          if (!nextNumber(n)) return false;
        return true;
      }
      // These verbs take no arguments, so any word other than wait or notify fails them.
      case MciVerb::Close:
      case MciVerb::Stop:
      case MciVerb::Pause:
      case MciVerb::Resume:
        return false;
    }
    // Reached only for a verb value outside the enumeration.
    return false;
  }

  bool readStatusItem(const Text& word) {
    // sawItem_ is set before the word is checked, so a second item word is refused, even after a
    // first one that failed.
    if (sawItem_) return false;
    sawItem_ = true;
    if (word == u"mode") return (c_.item = MciStatusItem::Mode, true);
    if (word == u"position") return (c_.item = MciStatusItem::Position, true);
    if (word == u"ready") return (c_.item = MciStatusItem::Ready, true);
    if (word == u"length") {
      c_.item = MciStatusItem::Length;
      // Looks ahead without consuming. "length track 2" becomes TrackLength with track 2, while
      // "length" followed by any other word leaves that word for the loop, which then refuses it
      // as a second item.
      if (i_ < rest_.size() && lower(rest_[i_]) == u"track") {
        ++i_;
        int64_t track = 0;
        if (!nextNumber(track)) return false;
        c_.item = MciStatusItem::TrackLength;
        c_.track = static_cast<int>(track);
      }
      return true;
    }
    Text a, b;
    // For multi-word items, next consumes the following words even when they do not match, but the
    // command fails in that case anyway.
    if (word == u"number" && next(a) && lower(a) == u"of" && next(b) && lower(b) == u"tracks")
      return (c_.item = MciStatusItem::NumberOfTracks, true);
    if (word == u"time" && next(a) && lower(a) == u"format")
      return (c_.item = MciStatusItem::TimeFormat, true);
    return false;
  }

  // The reader owns its copy of the words. c_ and error_ refer to the caller's objects, which must
  // outlive the reader.
  std::vector<Text> rest_;
  size_t i_ = 0;
  MciCommand& c_;
  Text& error_;
  bool sawItem_ = false;
};

}  // namespace

std::optional<MciCommand> ParseMciCommand(TextView text, Text& error) {
  // The first word is the verb and the second the device, and both are required. An unknown verb
  // puts the lowered word in error (empty for an all-blank text); a verb with nothing after it
  // puts the verb there.
  error.clear();
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  size_t verbEnd = i;
  while (verbEnd < text.size() && !isSpace(text[verbEnd])) ++verbEnd;
  const Text verbWord = lower(text.substr(i, verbEnd - i));
  MciCommand command;
  bool known = false;
  for (const VerbName& v : kVerbs)
    if (verbWord == v.name) {
      command.verb = v.verb;
      known = true;
    }
  if (!known) {
    error = verbWord;
    return std::nullopt;
  }
  i = verbEnd;
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i >= text.size()) {
    error = verbWord;
    return std::nullopt;
  }
  size_t restStart;
  if (text[i] == u'"') {
    // The name ends at the last quote that ends a word: whatever a path holds between
    // its quotes (spaces, quotes, words such as "alias") belongs to the path.
    size_t close = TextView::npos;
    // Scans back from the end for a quote at i+1 or later that either ends the text or is followed
    // by a blank. In `open "a b.mid" type sequencer` the only such quote follows "mid", so the
    // device is `a b.mid`. In `open "x.mid" alias "y"` it is the quote after y, so the device is
    // `x.mid" alias "y`.
    for (size_t q = text.size(); q-- > i + 1;)
      if (text[q] == u'"' && (q + 1 == text.size() || isSpace(text[q + 1]))) {
        close = q;
        break;
      }
    if (close == TextView::npos) {
      // An opening quote with no word-ending partner fails, with error holding the text from that
      // quote on.
      error = Text(text.substr(i));
      return std::nullopt;
    }
    command.device = Text(text.substr(i + 1, close - i - 1));
    restStart = close + 1;
  } else {
    // An unquoted device runs to the next blank and keeps its case.
    size_t end = i;
    while (end < text.size() && !isSpace(text[end])) ++end;
    command.device = Text(text.substr(i, end - i));
    restStart = end;
  }
  // Everything after the device is split into words for the reader, which fills command and may
  // set error.
  ArgumentReader reader(words(text.substr(restStart)), command, error);
  if (!reader.read()) return std::nullopt;
  return command;
}

}  // namespace orv
