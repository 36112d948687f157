// RTF reading and writing for the subset rich text elements keep.
#include "util/rtf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "util/encoding.h"

namespace orv {

// Paragraphs are joined by CR LF, with none after the last one; formatting is dropped.
Text RichDocument::plainText() const {
  Text out;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    if (p) out += kCrLf;
    for (const RichRun& run : paragraphs[p].runs) out += run.text;
  }
  return out;
}

// Empty runs are dropped and each run whose format equals the previous one is joined to it; runs
// "ab"(bold), ""(plain), "c"(bold) become one bold run "abc".
void MergeRuns(RichParagraph& paragraph) {
  std::vector<RichRun> merged;
  for (RichRun& run : paragraph.runs) {
    if (run.text.empty()) continue;
    if (!merged.empty() && merged.back().format == run.format)
      merged.back().text += run.text;
    else
      merged.push_back(std::move(run));
  }
  paragraph.runs = std::move(merged);
}

// ---- writing ----

namespace {

// U+2028 is written as \line and read back from \line, keeping a line break inside a paragraph.
constexpr char16_t kLineSeparator = u'\u2028';

void appendNumber(std::string& out, long value) {
  out += std::to_string(value);
}

// Writes \'hh with lower-case hex digits, the RTF form of one byte.
void appendHexByte(std::string& out, unsigned char b) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\'";
  out += kDigits[b >> 4];
  out += kDigits[b & 15];
}

// Text of a run or a font name, escaped. `uc` is the fallback count in force, changed
// with \ucN as the characters need.
void appendEscaped(std::string& out, TextView text, int& uc) {
  // Tab, line breaks and the RTF specials are escaped; other control characters below 0x20 are
  // dropped; a CR LF pair gives a single \line.
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == u'\t') {
      out += "\\tab ";
    } else if (c == kLineSeparator || c == u'\v') {
      out += "\\line ";
    } else if (c == u'\r' || c == u'\n') {
      out += "\\line ";
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c < 0x20) {
      continue;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // CP932 bytes as the fallback; a character CP932 lacks falls back to "?".
      const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
      Bytes fallback = surrogate ? Bytes("?") : toCp932(TextView(&c, 1));
      if (fallback.empty()) fallback = "?";
      const int need = static_cast<int>(fallback.size());
      if (need != uc) {
        out += "\\uc";
        appendNumber(out, need);
        out += ' ';
        uc = need;
      }
      out += "\\u";
      appendNumber(out, static_cast<int16_t>(c));
      for (unsigned char b : fallback) {
        // Bytes of 0x80 and above, and the RTF specials, are written as \'hh.
        if (b < 0x80 && b != '\\' && b != '{' && b != '}')
          out += static_cast<char>(b);
        else
          appendHexByte(out, b);
      }
    }
  }
}

// Returns the index of `value`, appending it first when absent; because WriteRtf collects every
// font and colour before writing, the lookups in the body only find.
template <typename T>
int indexOf(std::vector<T>& list, const T& value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) return static_cast<int>(it - list.begin());
  list.push_back(value);
  return static_cast<int>(list.size()) - 1;
}

}  // namespace

// Two passes: the first gathers the fonts and colours the runs use, so the tables can be written
// before the body that refers to them by index.
std::string WriteRtf(const RichDocument& document) {
  std::vector<Text> fonts;
  std::vector<uint32_t> colours;
  for (const RichParagraph& p : document.paragraphs)
    for (const RichRun& run : p.runs) {
      if (!run.format.font.empty()) indexOf(fonts, run.format.font);
      if (run.format.hasColour) indexOf(colours, run.format.colour);
    }

  // \ansicpg932 tells readers that \'hh bytes are CP932, matching the fallback bytes appendEscaped
  // writes.
  std::string out = "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1";
  out += "{\\fonttbl";
  // With no named fonts a single default entry f0 is written; runs then write no \f and \deff0
  // selects it.
  if (fonts.empty()) out += "{\\f0\\fnil\\fcharset128 IPAGothic;}";
  for (size_t f = 0; f < fonts.size(); ++f) {
    int uc = 1;
    out += "{\\f";
    appendNumber(out, static_cast<long>(f));
    out += "\\fnil\\fcharset128 ";
    appendEscaped(out, fonts[f], uc);
    out += ";}";
  }
  // The colour table opens with an empty entry, so colour index 0 means the default colour and
  // each colour's \cf number is its index plus one.
  out += "}\r\n{\\colortbl ;";
  // A colour holds red in its low byte, then green, then blue.
  for (uint32_t c : colours) {
    out += "\\red";
    appendNumber(out, c & 0xFF);
    out += "\\green";
    appendNumber(out, (c >> 8) & 0xFF);
    out += "\\blue";
    appendNumber(out, (c >> 16) & 0xFF);
    out += ';';
  }
  out += "}\r\n";

  for (const RichParagraph& p : document.paragraphs) {
    // \pard resets paragraph properties first; indents are written only when not zero.
    out += "\\pard";
    switch (p.alignment) {
      case RichAlignment::Left:
        out += "\\ql";
        break;
      case RichAlignment::Right:
        out += "\\qr";
        break;
      case RichAlignment::Centre:
        out += "\\qc";
        break;
      case RichAlignment::Justify:
        out += "\\qj";
        break;
    }
    if (p.leftIndent) out += "\\li" + std::to_string(p.leftIndent);
    if (p.rightIndent) out += "\\ri" + std::to_string(p.rightIndent);
    if (p.firstIndent) out += "\\fi" + std::to_string(p.firstIndent);
    for (const RichRun& run : p.runs) {
      const RichFormat& f = run.format;
      // Each run is a group starting with \plain, so no formatting leaks from one run into the
      // next.
      out += "{\\plain";
      if (!f.font.empty()) out += "\\f" + std::to_string(indexOf(fonts, f.font));
      // \fs counts half-points: 10.5 points is written as \fs21.
      if (f.points > 0) out += "\\fs" + std::to_string(std::lround(f.points * 2));
      if (f.bold) out += "\\b";
      if (f.italic) out += "\\i";
      if (f.underline) out += "\\ul";
      if (f.strike) out += "\\strike";
      if (f.hasColour) out += "\\cf" + std::to_string(indexOf(colours, f.colour) + 1);
      out += ' ';
      int uc = 1;
      appendEscaped(out, run.text, uc);
      out += '}';
    }
    out += "\\par\r\n";
  }
  out += '}';
  return out;
}

// ---- reading ----

namespace {

// Where text read inside the current group goes: the body, the font table, the colour table, or
// nowhere.
enum class Destination { Body, FontTable, ColourTable, Skip };

// A font read from the table: its \f number, its name and whether \fcharset128 marked its bytes as
// CP932.
struct FontEntry {
  int number = 0;
  Text name;
  bool cp932 = false;
};

// The group's properties: copied when "{" opens a group and dropped at "}", so a change inside a
// group ends with it.
struct GroupState {
  Destination destination = Destination::Body;
  RichFormat format;
  int fontNumber = -1;
  int uc = 1;
  RichAlignment alignment = RichAlignment::Left;
  int leftIndent = 0, rightIndent = 0, firstIndent = 0;
};

class Reader {
 public:
  Reader(TextView source, bool bytes) : s_(source), bytes_(bytes) {}

  // The bottom state stays on the stack all the time; a surplus "}" never pops it.
  RichDocument read() {
    stack_.push_back(GroupState());
    while (pos_ < s_.size()) {
      const char16_t c = s_[pos_];
      if (c == u'{') {
        // Bytes waiting to be decoded belong to the format in force before the brace, so they are
        // decoded before the state changes.
        flush();
        ++pos_;
        skipPending_ = 0;
        stack_.push_back(stack_.back());
        starMarked_ = false;
      } else if (c == u'}') {
        flush();
        ++pos_;
        skipPending_ = 0;
        // A font whose entry lacks its closing ";" is still kept when its group ends.
        if (state().destination == Destination::FontTable && currentFont_) finishFont();
        if (stack_.size() > 1) stack_.pop_back();
      } else if (c == u'\\') {
        controlWord();
      } else if (c == u'\r' || c == u'\n') {
        ++pos_;
      } else {
        ++pos_;
        if (skipUnit()) continue;
        text(c);
      }
    }
    flush();
    // A last paragraph without \par is kept when it holds any text.
    if (!paragraph_.runs.empty()) endParagraph();
    return std::move(document_);
  }

 private:
  GroupState& state() { return stack_.back(); }

  // A fallback unit after \uN is dropped while `skipPending_` counts.
  bool skipUnit() {
    if (skipPending_ <= 0) return false;
    --skipPending_;
    return true;
  }

  // Colour-table entries end at ";": an entry with no \red, \green or \blue (like the leading
  // empty one) is stored as no colour.
  void text(char16_t c) {
    const Destination d = state().destination;
    if (d == Destination::Skip) return;
    if (d == Destination::ColourTable) {
      if (c == u';') {
        colours_.push_back(colourSeen_ ? std::optional<uint32_t>(colour_) : std::nullopt);
        colour_ = 0;
        colourSeen_ = false;
      }
      return;
    }
    if (d == Destination::FontTable && c == u';') {
      flush();
      finishFont();
      return;
    }
    // In byte input a unit of 0x80 or above is a raw byte to be decoded with the others; in text
    // input it is already a character and is added as it is.
    if (bytes_ && c >= 0x80)
      pending_ += static_cast<char>(c);
    else if (c >= 0x80) {
      flush();
      appendDecoded(Text(1, c));
    } else
      pending_ += static_cast<char>(c);
  }

  // Trailing blanks are cut from the name before the entry is stored.
  void finishFont() {
    if (!currentFont_) return;
    Text name = fontName_;
    while (!name.empty() && name.back() == u' ') name.pop_back();
    fontName_.clear();
    FontEntry entry{fontNumberInTable_, name, fontCp932_};
    fonts_.push_back(entry);
    currentFont_ = false;
  }

  // In the font table the font being read decides; elsewhere the group's \f font decides; CP932 is
  // used when that font has \fcharset128 or the document declared \ansicpg932.
  bool currentCp932() {
    if (state().destination == Destination::FontTable) return fontCp932_ || codePage_ == 932;
    for (const FontEntry& f : fonts_)
      if (f.number == state().fontNumber) return f.cp932 || codePage_ == 932;
    return codePage_ == 932;
  }

  void flush() {
    if (pending_.empty()) return;
    Text decoded;
    if (currentCp932()) {
      decoded = fromCp932(pending_);
    } else {
      // Each byte becomes the character with the same number.
      for (unsigned char b : pending_) decoded.push_back(b);  // Latin-1
    }
    pending_.clear();
    appendDecoded(decoded);
  }

  void appendDecoded(const Text& t) {
    switch (state().destination) {
      case Destination::Body:
        // A new run starts whenever the group's format differs from the last run's; text for the
        // colour table or a skipped group is dropped.
        if (paragraph_.runs.empty() || !(paragraph_.runs.back().format == state().format))
          paragraph_.runs.push_back(RichRun{Text(), state().format});
        paragraph_.runs.back().text += t;
        break;
      case Destination::FontTable:
        fontName_ += t;
        break;
      default:
        break;
    }
  }

  // The paragraph takes the alignment and indents in force when it ends, not those in force when
  // it began.
  void endParagraph() {
    flush();
    paragraph_.alignment = state().alignment;
    paragraph_.leftIndent = state().leftIndent;
    paragraph_.rightIndent = state().rightIndent;
    paragraph_.firstIndent = state().firstIndent;
    MergeRuns(paragraph_);
    document_.paragraphs.push_back(std::move(paragraph_));
    paragraph_ = RichParagraph();
  }

  static bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
  static int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  }

  // Reads a control word: letters, an optional "-", digits, then one delimiting space; a
  // non-letter after the backslash makes a control symbol.
  void controlWord() {
    ++pos_;  // the backslash
    if (pos_ >= s_.size()) return;
    const char16_t c = s_[pos_];
    if (!isLetter(c)) {
      ++pos_;
      controlSymbol(c);
      return;
    }
    const size_t start = pos_;
    while (pos_ < s_.size() && isLetter(s_[pos_])) ++pos_;
    std::string word;
    for (size_t i = start; i < pos_; ++i) word += static_cast<char>(s_[i]);
    bool hasParam = false;
    long param = 0;
    bool negative = false;
    if (pos_ < s_.size() && s_[pos_] == u'-') {
      negative = true;
      ++pos_;
    }
    while (pos_ < s_.size() && s_[pos_] >= u'0' && s_[pos_] <= u'9') {
      hasParam = true;
      // The parameter is capped at 2^30 so that a long run of digits cannot overflow.
      param = std::min<long>(param * 10 + (s_[pos_] - u'0'), 1L << 30);
      ++pos_;
    }
    if (negative) param = -param;
    if (pos_ < s_.size() && s_[pos_] == u' ') ++pos_;
    if (word != "u" && skipUnit()) return;
    apply(word, hasParam, param);
  }

  void controlSymbol(char16_t c) {
    if (c == u'\'') {
      int hi = pos_ < s_.size() ? hexValue(s_[pos_]) : -1;
      int lo = pos_ + 1 < s_.size() ? hexValue(s_[pos_ + 1]) : -1;
      // With fewer than two hex digits the symbol is ignored and the units after the quote are
      // read as text.
      if (hi < 0 || lo < 0) return;
      pos_ += 2;
      if (skipUnit()) return;
      const Destination d = state().destination;
      // Bytes are kept only where they become text, in the body or in a font name.
      if (d == Destination::Body || d == Destination::FontTable)
        pending_ += static_cast<char>(hi * 16 + lo);
      return;
    }
    if (skipUnit()) return;
    switch (c) {
      case u'\\':
      case u'{':
      case u'}':
        text(c);
        break;
      case u'~':
        flush();
        appendDecoded(u"\u00A0");
        break;
      case u'_':
        flush();
        appendDecoded(u"\u2011");
        break;
      case u'*':
        // \* marks the next control word as a destination that is skipped whole.
        starMarked_ = true;
        break;
      case u'\r':
      case u'\n':
        // A backslash before a line break ends a paragraph, like \par.
        if (state().destination == Destination::Body) endParagraph();
        break;
      default:
        break;  // \- optional hyphen, \: index entries and the like
    }
  }

  void special(const char16_t* t) {
    flush();
    appendDecoded(t);
  }

  // A word with no parameter, or a parameter other than 0, switches on: \b turns bold on and \b0
  // turns it off.
  void apply(const std::string& w, bool hasParam, long n) {
    GroupState& g = state();
    const bool on = !hasParam || n != 0;
    // Destinations.
    if (starMarked_) {
      starMarked_ = false;
      flush();
      g.destination = Destination::Skip;
      return;
    }
    if (w == "fonttbl") {
      flush();
      g.destination = Destination::FontTable;
      return;
    }
    if (w == "colortbl") {
      flush();
      g.destination = Destination::ColourTable;
      return;
    }
    static const char* const kSkipped[] = {"info",
                                           "stylesheet",
                                           "pict",
                                           "header",
                                           "footer",
                                           "headerl",
                                           "headerr",
                                           "headerf",
                                           "footerl",
                                           "footerr",
                                           "footerf",
                                           "footnote",
                                           "object",
                                           "fldinst",
                                           "listtable",
                                           "listoverridetable",
                                           "rsidtbl",
                                           "themedata",
                                           "colorschememapping",
                                           "latentstyles",
                                           "datastore",
                                           "xmlnstbl",
                                           "generator",
                                           "filetbl",
                                           "revtbl",
                                           "annotation",
                                           "atnid",
                                           "atnauthor",
                                           "nonshppict",
                                           "shp",
                                           "bkmkstart",
                                           "bkmkend"};
    for (const char* skipped : kSkipped)
      if (w == skipped) {
        flush();
        g.destination = Destination::Skip;
        return;
      }
    if (g.destination == Destination::Skip) return;
    if (w == "uc") {
      g.uc = static_cast<int>(std::clamp<long>(n, 0, 10));
      return;
    }

    if (g.destination == Destination::ColourTable) {
      // Each component replaces its own byte: \red255 sets the low byte to 255.
      if (w == "red") colour_ = (colour_ & ~0xFFu) | (n & 0xFF), colourSeen_ = true;
      if (w == "green") colour_ = (colour_ & ~0xFF00u) | ((n & 0xFF) << 8), colourSeen_ = true;
      if (w == "blue") colour_ = (colour_ & ~0xFF0000u) | ((n & 0xFF) << 16), colourSeen_ = true;
      return;
    }
    if (g.destination == Destination::FontTable) {
      // \f starts a new entry and finishes the previous one when its ";" was missing.
      if (w == "f") {
        flush();
        if (currentFont_) finishFont();
        currentFont_ = true;
        fontNumberInTable_ = static_cast<int>(n);
        fontCp932_ = false;
        fontName_.clear();
      } else if (w == "fcharset") {
        fontCp932_ = n == 128;
      } else if (w == "u") {
        unicode(n);
      }
      return;
    }

    // The body.
    if (w == "u") {
      unicode(n);
    } else if (w == "ansicpg") {
      // Only code page 932 changes decoding; any other value leaves bytes read one per character.
      codePage_ = static_cast<int>(n);
    } else if (w == "par") {
      endParagraph();
    } else if (w == "pard") {
      flush();
      g.alignment = RichAlignment::Left;
      g.leftIndent = g.rightIndent = g.firstIndent = 0;
    } else if (w == "plain") {
      flush();
      g.format = RichFormat();
      g.fontNumber = -1;
    } else if (w == "line") {
      special(u"\u2028");
    } else if (w == "tab") {
      special(u"\t");
    } else if (w == "emdash") {
      special(u"\u2014");
    } else if (w == "endash") {
      special(u"\u2013");
    } else if (w == "bullet") {
      special(u"\u2022");
    } else if (w == "lquote") {
      special(u"\u2018");
    } else if (w == "rquote") {
      special(u"\u2019");
    } else if (w == "ldblquote") {
      special(u"\u201C");
    } else if (w == "rdblquote") {
      special(u"\u201D");
    } else {
      flush();
      if (w == "b")
        g.format.bold = on;
      else if (w == "i")
        g.format.italic = on;
      else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" ||
               w == "ulth" || w == "ulwave")
        g.format.underline = on;
      else if (w == "ulnone")
        g.format.underline = false;
      else if (w == "strike")
        g.format.strike = on;
      else if (w == "fs")
        g.format.points = n / 2.0;
      else if (w == "f") {
        g.fontNumber = static_cast<int>(n);
        g.format.font.clear();
        // The font must already be in the table; an unknown number leaves the run with no font
        // name.
        for (const FontEntry& f : fonts_)
          if (f.number == n) g.format.font = f.name;
      } else if (w == "cf") {
        // A negative index becomes 0; an index past the table, or an entry with no colour, leaves
        // the run uncoloured.
        const size_t i = static_cast<size_t>(std::max<long>(n, 0));
        g.format.hasColour = i < colours_.size() && colours_[i].has_value();
        g.format.colour = g.format.hasColour ? *colours_[i] : 0;
      } else if (w == "ql")
        g.alignment = RichAlignment::Left;
      else if (w == "qr")
        g.alignment = RichAlignment::Right;
      else if (w == "qc")
        g.alignment = RichAlignment::Centre;
      else if (w == "qj")
        g.alignment = RichAlignment::Justify;
      else if (w == "li")
        g.leftIndent = static_cast<int>(n);
      else if (w == "ri")
        g.rightIndent = static_cast<int>(n);
      else if (w == "fi")
        g.firstIndent = static_cast<int>(n);
    }
  }

  void unicode(long n) {
    flush();
    // The signed 16-bit form is turned back into a code unit: -223 becomes 65313 (U+FF21).
    if (n < 0) n += 65536;
    const char16_t c = static_cast<char16_t>(n & 0xFFFF);
    appendDecoded(Text(1, c));
    skipPending_ = state().uc;
  }

  TextView s_;
  bool bytes_;
  size_t pos_ = 0;
  // One state per open group; the back is the group being read.
  std::vector<GroupState> stack_;
  RichDocument document_;
  RichParagraph paragraph_;
  std::string pending_;  // bytes in the document's or the font's code page
  int skipPending_ = 0;
  bool starMarked_ = false;
  // The code page the header declares; only 932 is acted on.
  int codePage_ = 1252;
  std::vector<FontEntry> fonts_;
  // Whether a font-table entry has been started by \f and not yet stored.
  bool currentFont_ = false;
  int fontNumberInTable_ = 0;
  bool fontCp932_ = false;
  Text fontName_;
  // The colour table by \cf number; an empty optional means no colour.
  std::vector<std::optional<uint32_t>> colours_;
  uint32_t colour_ = 0;
  bool colourSeen_ = false;
};

// Splits on LF, cutting one CR before it, each line becoming a paragraph: "a\r\nb\n" gives "a",
// "b" and an empty last paragraph.
RichDocument plainDocument(TextView text) {
  RichDocument doc;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == TextView::npos) end = text.size();
    size_t stop = end;
    if (stop > start && text[stop - 1] == u'\r') --stop;
    RichParagraph p;
    if (stop > start) p.runs.push_back(RichRun{Text(text.substr(start, stop - start)), {}});
    doc.paragraphs.push_back(std::move(p));
    if (end == text.size()) break;
    start = end + 1;
  }
  // Empty input gives one empty paragraph, which is dropped so the document has none.
  if (doc.paragraphs.size() == 1 && doc.paragraphs[0].runs.empty()) doc.paragraphs.clear();
  return doc;
}

// Leading blanks, line breaks, tabs and U+FEFF are passed over before looking for "{\rtf".
bool startsAsRtf(TextView text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\r' || text[i] == u'\n' ||
                             text[i] == u'\t' || text[i] == u'\uFEFF'))
    ++i;
  return text.substr(i, 5) == u"{\\rtf";
}

}  // namespace

RichDocument ReadRtf(TextView rtfText) {
  // Text that does not start as RTF is taken as plain lines.
  if (!startsAsRtf(rtfText)) return plainDocument(rtfText);
  return Reader(rtfText, false).read();
}

RichDocument ReadRtf(std::string_view rtfBytes) {
  Text widened;
  widened.reserve(rtfBytes.size());
  // Each byte is widened to one code unit, so the reader sees bytes and decodes them by the
  // declared code pages.
  for (unsigned char b : rtfBytes) widened.push_back(b);
  // Bytes that are not RTF are decoded as a text file and then split into plain lines.
  if (!startsAsRtf(widened)) return plainDocument(decodeTextFile(rtfBytes));
  return Reader(widened, true).read();
}

}  // namespace orv
