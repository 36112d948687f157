// The parsed form of array, table and dictionary values kept beside a variable's text.
#include "core/variable_value.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {
namespace {

constexpr TextView kDictBreak = u"{/n}";

bool isSeparator(char16_t c) {
  return c == u',' || c == u'、' || c == u'，';
}

// Cuts an array text at every separator; the pieces stay as stored (escaped).
void splitFields(TextView text, std::vector<Text>& out) {
  out.clear();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!isSeparator(text[i])) continue;
    out.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  out.emplace_back(text.substr(start));
}

// An element as a script reads it: a number as stored, any other text unescaped. Every
// escape starts with "{", so a text without one reads as it is stored.
Text readStored(TextView stored) {
  if (stored.find(u'{') == TextView::npos) return Text(stored);
  return IsNumber(stored) ? Text(stored) : Unescape(stored);
}

// Whether an element must be escaped to be stored (else it is stored as it is).
bool needsEscape(TextView value) {
  for (char16_t c : value)
    if (c == u',' || c == u'、' || c == u'，' || c == u'\r') return true;
  return false;
}

// An element as it is stored.
Text storedForm(TextView value) {
  return needsEscape(value) ? Escape(value) : Text(value);
}

// Cell `column` (1-based) of a row as stored; false when the row has fewer cells.
bool storedCell(TextView row, size_t column, TextView& cell) {
  size_t start = 0;
  for (size_t k = 1; k < column; ++k) {
    size_t i = start;
    while (i < row.size() && !isSeparator(row[i])) ++i;
    if (i == row.size()) return false;
    start = i + 1;
  }
  size_t end = start;
  while (end < row.size() && !isSeparator(row[end])) ++end;
  cell = row.substr(start, end - start);
  return true;
}

// A row at least this long is cut into cells once and kept so, so that reading its cells
// one by one does not scan it again each time; a shorter one is read in place.
constexpr size_t kKeptSplit = 256;

void appendJoined(Text& out, const std::vector<Text>& pieces, TextView separator) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out.append(separator);
    out.append(pieces[i]);
  }
}

// Appends `text` with every `from` written as `to`.
void appendReplacing(Text& out, TextView text, TextView from, TextView to) {
  size_t pos = 0;
  for (size_t f = text.find(from); f != TextView::npos; f = text.find(from, pos)) {
    out.append(text.substr(pos, f - pos)).append(to);
    pos = f + from.size();
  }
  out.append(text.substr(pos));
}

// A dictionary key's hash: its low bits pick the key's slot in the index, and the whole of
// it tells apart keys that meet in neighbouring slots.
uint32_t hashKey(TextView key) {
  uint64_t h = 0xcbf29ce484222325ull ^ key.size();
  for (char16_t c : key) h = (h ^ c) * 0x100000001b3ull;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return static_cast<uint32_t>(h >> 32);
}

// The length of `value` with its line breaks written "{/n}".
size_t brokenLength(TextView value) {
  size_t size = value.size();
  for (size_t i = 0; i + 1 < value.size(); ++i)
    if (value[i] == u'\r' && value[i + 1] == u'\n') size += kDictBreak.size() - kCrLf.size();
  return size;
}

// Writes `value` at `out` with its line breaks written "{/n}" (brokenLength characters).
void writeBroken(char16_t* out, TextView value) {
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') {
      out = std::copy(kDictBreak.begin(), kDictBreak.end(), out);
      ++i;
    } else {
      *out++ = value[i];
    }
  }
}

// A growable array of plain values held with malloc and realloc: a large one grows by
// remapping its pages rather than by copying them into fresh memory, and a table made
// zeroed gets the system's zero pages without clearing them.
template <typename T>
class PlainArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PlainArray() = default;
  PlainArray(const PlainArray& other) {
    reserveMore(other.size_);
    if (other.size_) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
    size_ = other.size_;
  }
  PlainArray(PlainArray&& other) noexcept { swap(other); }
  PlainArray& operator=(PlainArray other) noexcept {
    swap(other);
    return *this;
  }
  ~PlainArray() { std::free(data_); }
  void swap(PlainArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  // `count` values, all zero.
  static PlainArray zeroed(size_t count) {
    PlainArray made;
    made.data_ = static_cast<T*>(std::calloc(count, sizeof(T)));
    if (!made.data_) throw std::bad_alloc();
    made.size_ = made.capacity_ = count;
    return made;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // Makes room for `more` further values; on failure (std::bad_alloc) nothing changes.
  void reserveMore(size_t more) {
    if (capacity_ - size_ >= more) return;
    if (more > SIZE_MAX / sizeof(T) / 2 - size_) throw std::bad_alloc();
    const size_t capacity = std::max({capacity_ * 2, size_ + more, size_t{16}});
    void* grown = std::realloc(data_, capacity * sizeof(T));
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }
  // Adds `count` values to be written by the caller (room made before); their first.
  T* extend(size_t count) {
    T* added = data_ + size_;
    size_ += count;
    return added;
  }
  void push_back(const T& value) {
    reserveMore(1);
    data_[size_++] = value;
  }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Texts kept one after another in one buffer, each known by its place in it, so that
// adding one costs no allocation of its own. A text written again goes over its old place
// when it fits there, else to the end of the buffer; the buffer is written again in order
// when most of it is no longer used. Each text carries a small number for its owner.
class Pieces {
 public:
  Pieces() = default;
  // Holds a copy of `text`, to be cut into pieces by cut().
  explicit Pieces(TextView text) {
    chars_.reserveMore(text.size());
    std::copy(text.begin(), text.end(), chars_.extend(text.size()));
  }
  // Adds the characters [start, start + size) of the text held as the next piece.
  void cut(size_t start, size_t size) { spans_.push_back({start, pieceSize(size), 0}); }

  size_t size() const { return spans_.size(); }
  TextView operator[](size_t i) const {
    return TextView(chars_.data() + spans_[i].start, spans_[i].size);
  }
  uint32_t& mark(size_t i) { return spans_[i].mark; }
  uint32_t mark(size_t i) const { return spans_[i].mark; }

  // Room for the `size` characters that become piece `i`, empty pieces being added before
  // it when it lies beyond the last. Whatever can fail is done before anything changes;
  // the mark of a piece written again stays.
  char16_t* place(size_t i, size_t size);
  // Appends the pieces to `out` with `separator` between them.
  void joinTo(Text& out, TextView separator) const;

 private:
  struct Span {
    size_t start;
    uint32_t size;
    uint32_t mark;
  };
  // A piece of 4G characters (8 GB) is more than the machine holds.
  static uint32_t pieceSize(size_t size) {
    if (size >= UINT32_MAX) throw std::bad_alloc();
    return static_cast<uint32_t>(size);
  }
  void compact();

  PlainArray<char16_t> chars_;
  PlainArray<Span> spans_;
  size_t unused_ = 0;  // characters of chars_ that no piece uses any more
};

char16_t* Pieces::place(size_t i, size_t size) {
  const uint32_t wanted = pieceSize(size);
  if (i < spans_.size() && wanted <= spans_[i].size) {
    Span& span = spans_[i];
    unused_ += span.size - wanted;
    span.size = wanted;
    return chars_.data() + span.start;
  }
  if (unused_ > chars_.size() / 2 && chars_.size() > 4096) compact();
  if (i >= spans_.size()) spans_.reserveMore(i + 1 - spans_.size());
  chars_.reserveMore(wanted);
  const size_t start = chars_.size();
  char16_t* room = chars_.extend(wanted);
  while (spans_.size() <= i) spans_.push_back({start, 0, 0});
  unused_ += spans_[i].size;
  spans_[i].start = start;
  spans_[i].size = wanted;
  return room;
}

void Pieces::joinTo(Text& out, TextView separator) const {
  size_t size = spans_.size() * separator.size();
  for (const Span& span : spans_) size += span.size;
  out.reserve(out.size() + size);
  for (size_t i = 0; i < spans_.size(); ++i) {
    if (i) out.append(separator);
    out.append((*this)[i]);
  }
}

void Pieces::compact() {
  PlainArray<char16_t> chars;
  chars.reserveMore(chars_.size() - unused_);
  for (Span& span : spans_) {
    const size_t start = chars.size();
    std::copy_n(chars_.data() + span.start, span.size, chars.extend(span.size));
    span.start = start;
  }
  chars_.swap(chars);
  unused_ = 0;
}

// The "key=value" lines of a dictionary and an index of their keys. The lines' characters
// live in one buffer, so that adding a key costs no allocation of its own; a line written
// again is written over its old place when it fits there, else at the end of the buffer.
class EntryLines {
 public:
  EntryLines() = default;
  // Cuts `text` at its line breaks; the first line of each key is the one the index finds,
  // the key being the text before a line's first "=".
  explicit EntryLines(TextView text);

  // The value of `key` with "{/n}" turned back into line breaks; "" when absent.
  Text value(TextView key) const;
  void set(TextView key, TextView value);
  void writeOut(Text& text) const { lines_.joinTo(text, kCrLf); }

 private:
  // A line's mark is the length of its key, or kNoKey: the line holds no "=", or its key
  // is found on an earlier line.
  static constexpr uint32_t kNoKey = UINT32_MAX;
  static constexpr size_t kAbsent = Text::npos;

  // The line number of `key` (whose hash is `hash`), or kAbsent.
  size_t find(TextView key, uint32_t hash) const;
  // Index slots hold the key's hash in their high half and the line number plus one in
  // their low half (zero marks a free slot).
  void index(size_t lineNumber, uint32_t hash);
  void growIndex();

  Pieces lines_;
  PlainArray<uint64_t> slots_;
  size_t keys_ = 0;  // lines in the index
};

EntryLines::EntryLines(TextView text) : lines_(text) {
  // An empty text holds no line, so that the first key written is the whole text.
  if (text.empty()) return;
  size_t start = 0;
  while (true) {
    size_t end = text.find(kCrLf, start);
    size_t size = (end == TextView::npos ? text.size() : end) - start;
    lines_.cut(start, size);
    lines_.mark(lines_.size() - 1) = kNoKey;
    TextView written = text.substr(start, size);
    size_t equals = written.find(u'=');
    if (equals != TextView::npos) {
      TextView key = written.substr(0, equals);
      const uint32_t hash = hashKey(key);
      if (find(key, hash) == kAbsent) {
        lines_.mark(lines_.size() - 1) = static_cast<uint32_t>(equals);
        index(lines_.size() - 1, hash);
      }
    }
    if (end == TextView::npos) break;
    start = end + kCrLf.size();
  }
}

size_t EntryLines::find(TextView key, uint32_t hash) const {
  if (slots_.empty()) return kAbsent;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint64_t slot = slots_[i];
    if (slot == 0) return kAbsent;
    if ((slot >> 32) != hash) continue;
    const size_t n = static_cast<uint32_t>(slot) - 1;
    if (lines_.mark(n) != key.size()) continue;
    const char16_t* written = lines_[n].data();
    size_t k = 0;
    while (k < key.size() && written[k] == key[k]) ++k;
    if (k == key.size()) return n;
  }
}

Text EntryLines::value(TextView key) const {
  size_t n = find(key, hashKey(key));
  if (n == kAbsent) return Text();
  TextView stored = lines_[n].substr(key.size() + 1);
  if (stored.find(u'{') == TextView::npos) return Text(stored);
  Text value;
  appendReplacing(value, stored, kDictBreak, kCrLf);
  return value;
}

void EntryLines::set(TextView key, TextView value) {
  const uint32_t hash = hashKey(key);
  size_t n = find(key, hash);
  const bool added = n == kAbsent;
  if (added) {
    // Everything that can fail is done before the value changes.
    n = lines_.size();
    if (n >= UINT32_MAX - 1) throw std::bad_alloc();  // beyond what a slot holds
    if ((keys_ + 1) * 4 > slots_.size() * 3) growIndex();
  }
  char16_t* out = lines_.place(n, key.size() + 1 + brokenLength(value));
  for (char16_t c : key) *out++ = c;
  *out++ = u'=';
  writeBroken(out, value);
  if (!added) return;
  lines_.mark(n) = static_cast<uint32_t>(key.size());
  index(n, hash);
}

void EntryLines::index(size_t lineNumber, uint32_t hash) {
  if ((keys_ + 1) * 4 > slots_.size() * 3) growIndex();
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = (uint64_t{hash} << 32) | static_cast<uint32_t>(lineNumber + 1);
  ++keys_;
}

void EntryLines::growIndex() {
  auto slots = PlainArray<uint64_t>::zeroed(std::max<size_t>(16, slots_.size() * 2));
  const size_t mask = slots.size() - 1;
  for (uint64_t slot : slots_) {
    if (slot == 0) continue;
    size_t i = (slot >> 32) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = slot;
  }
  slots_.swap(slots);
}

}  // namespace

struct ParsedValue::Data {
  // One line of a table. Its text stays as written until a cell of it is written; then
  // its cells are the row (they are joined with "," as the text would have been).
  struct Row {
    Row() = default;
    explicit Row(Text&& written) : text(std::move(written)) {}

    Text text;
    mutable std::vector<Text> cells;
    mutable bool split = false;  // cells hold the text cut at its separators
    bool edited = false;         // cells are the row; text is out of date

    const std::vector<Text>& cellsOf() const {
      if (!split) {
        splitFields(text, cells);
        split = true;
      }
      return cells;
    }
    void appendTo(Text& out) const {
      if (edited)
        appendJoined(out, cells, u",");
      else
        out.append(text);
    }
  };

  Pieces fields;             // Form::Fields: the elements as stored
  std::vector<Row> rows;     // Form::Rows
  EntryLines entries;        // Form::Entries
};

ParsedValue::ParsedValue() = default;
ParsedValue::ParsedValue(const ParsedValue& other)
    : data_(other.data_ ? std::make_unique<Data>(*other.data_) : nullptr),
      form_(other.form_),
      stale_(other.stale_) {}
ParsedValue& ParsedValue::operator=(const ParsedValue& other) {
  if (this != &other) *this = ParsedValue(other);
  return *this;
}
// A value moved from holds no parsed form.
ParsedValue::ParsedValue(ParsedValue&& other) noexcept
    : data_(std::move(other.data_)), form_(other.form_), stale_(other.stale_) {
  other.form_ = Form::None;
  other.stale_ = false;
}
ParsedValue& ParsedValue::operator=(ParsedValue&& other) noexcept {
  data_ = std::move(other.data_);
  form_ = other.form_;
  stale_ = other.stale_;
  other.form_ = Form::None;
  other.stale_ = false;
  return *this;
}
ParsedValue::~ParsedValue() = default;

void ParsedValue::forget() {
  data_.reset();
  form_ = Form::None;
  stale_ = false;
}

void ParsedValue::writeOut(Text& text) const {
  if (!data_) {
    stale_ = false;
    return;
  }
  text.clear();
  switch (form_) {
    case Form::Fields:
      data_->fields.joinTo(text, u",");
      break;
    case Form::Rows:
      for (size_t i = 0; i < data_->rows.size(); ++i) {
        if (i) text.append(kCrLf);
        data_->rows[i].appendTo(text);
      }
      break;
    case Form::Entries:
      data_->entries.writeOut(text);
      break;
    case Form::None:
      break;
  }
  stale_ = false;  // only now: a write that failed half way is made again on the next read
}

void ParsedValue::parse(Form form, TextView text) {
  auto data = std::make_unique<Data>();
  switch (form) {
    case Form::Fields:
      data->fields = Pieces(text);
      for (size_t start = 0, i = 0;; ++i) {
        if (i < text.size() && !isSeparator(text[i])) continue;
        data->fields.cut(start, i - start);
        if (i == text.size()) break;
        start = i + 1;
      }
      break;
    case Form::Rows:
      for (Text& line : split(text, kCrLf)) data->rows.emplace_back(std::move(line));
      break;
    case Form::Entries:
      data->entries = EntryLines(text);
      break;
    case Form::None:
      data.reset();
      break;
  }
  data_ = std::move(data);
  form_ = form;
  stale_ = false;
}

Text ParsedValue::element(size_t i) const {
  const auto& fields = data_->fields;
  return i <= fields.size() ? readStored(fields[i - 1]) : Text();
}

void ParsedValue::setElement(size_t i, TextView value) {
  Text escaped;
  if (needsEscape(value)) {
    escaped = Escape(value);
    value = escaped;
  }
  std::copy(value.begin(), value.end(), data_->fields.place(i - 1, value.size()));
  stale_ = true;
}

size_t ParsedValue::rowCount() const {
  return data_->rows.size();
}

Text ParsedValue::cell(size_t row, size_t column) const {
  const auto& rows = data_->rows;
  if (row > rows.size()) return Text();
  const Data::Row& r = rows[row - 1];
  if (column == 0) {
    Text whole;
    r.appendTo(whole);
    return whole;
  }
  if (!r.split && !r.edited && r.text.size() < kKeptSplit) {
    TextView stored;
    return storedCell(r.text, column, stored) ? readStored(stored) : Text();
  }
  const auto& cells = r.cellsOf();
  return column <= cells.size() ? readStored(cells[column - 1]) : Text();
}

void ParsedValue::setCell(size_t row, size_t column, TextView value) {
  auto& rows = data_->rows;
  const size_t before = rows.size();
  try {
    if (rows.size() < row) rows.resize(row);
    if (column == 0) {
      // A row written whole may hold line breaks: it becomes that many rows.
      TextList lines = split(value, kCrLf);
      std::vector<Data::Row> more;
      for (size_t k = 1; k < lines.size(); ++k) more.emplace_back(std::move(lines[k]));
      rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(row),
                  std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
      rows[row - 1] = Data::Row(std::move(lines[0]));
    } else {
      Text stored = storedForm(value);
      Data::Row& r = rows[row - 1];
      r.cellsOf();
      if (r.cells.size() < column) r.cells.resize(column);
      r.cells[column - 1] = std::move(stored);
      r.edited = true;
      Text().swap(r.text);
    }
  } catch (...) {
    if (rows.size() > before) rows.resize(before);  // the value stays as it was
    throw;
  }
  stale_ = true;
}

bool ParsedValue::isIndexedKey(TextView key) {
  // "=" comes after both line break characters: most characters pass one comparison.
  for (char16_t c : key)
    if (c <= u'=' && (c == u'=' || c == u'\r' || c == u'\n')) return false;
  return !key.empty();
}

Text ParsedValue::entry(TextView key) const {
  return data_->entries.value(key);
}

void ParsedValue::setEntry(TextView key, TextView value) {
  data_->entries.set(key, value);
  stale_ = true;
}

}  // namespace orv
