// The parsed form of array, table and dictionary values kept beside a variable's text.
#include "core/variable_value.h"

#include <functional>
#include <iterator>
#include <unordered_map>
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

// An element as a script reads it: a number as stored, any other text unescaped.
Text readStored(TextView stored) {
  return IsNumber(stored) ? Text(stored) : Unescape(stored);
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

  std::vector<Text> fields;  // Form::Fields: the elements as stored
  std::vector<Row> rows;     // Form::Rows
  TextList lines;            // Form::Entries: the "key=value" lines (and any other lines)
  // Form::Entries: the first line of each key, the key being the text before a line's
  // first "=", as the dictionary lookup finds the first line that starts with key "=".
  std::unordered_map<Text, size_t, TextKeyHash, TextKeyEqual> keys;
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
    case Form::Fields: {
      size_t size = data_->fields.size();
      for (const Text& f : data_->fields) size += f.size();
      text.reserve(size);
      appendJoined(text, data_->fields, u",");
      break;
    }
    case Form::Rows:
      for (size_t i = 0; i < data_->rows.size(); ++i) {
        if (i) text.append(kCrLf);
        data_->rows[i].appendTo(text);
      }
      break;
    case Form::Entries: {
      size_t size = data_->lines.size() * kCrLf.size();
      for (const Text& line : data_->lines) size += line.size();
      text.reserve(size);
      appendJoined(text, data_->lines, kCrLf);
      break;
    }
    case Form::None:
      break;
  }
  stale_ = false;  // only now: a write that failed half way is made again on the next read
}

void ParsedValue::parse(Form form, TextView text) {
  auto data = std::make_unique<Data>();
  switch (form) {
    case Form::Fields:
      splitFields(text, data->fields);
      break;
    case Form::Rows:
      for (Text& line : split(text, kCrLf)) data->rows.emplace_back(std::move(line));
      break;
    case Form::Entries:
      // An empty text holds no line, so that the first key written is the whole text.
      if (!text.empty()) data->lines = split(text, kCrLf);
      for (size_t i = 0; i < data->lines.size(); ++i) {
        const Text& line = data->lines[i];
        size_t equals = line.find(u'=');
        if (equals != Text::npos) data->keys.try_emplace(line.substr(0, equals), i);
      }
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
  Text stored = Escape(value);
  auto& fields = data_->fields;
  if (fields.size() < i) fields.resize(i);
  fields[i - 1] = std::move(stored);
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
      Text stored = Escape(value);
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
  for (char16_t c : key)
    if (c == u'=' || c == u'\r' || c == u'\n') return false;
  return !key.empty();
}

Text ParsedValue::entry(TextView key) const {
  auto it = data_->keys.find(key);
  if (it == data_->keys.end()) return Text();
  TextView stored = TextView(data_->lines[it->second]).substr(key.size() + 1);
  Text value;
  appendReplacing(value, stored, kDictBreak, kCrLf);
  return value;
}

void ParsedValue::setEntry(TextView key, TextView value) {
  Text line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key).push_back(u'=');
  appendReplacing(line, value, kCrLf, kDictBreak);
  auto it = data_->keys.find(key);
  if (it != data_->keys.end()) {
    data_->lines[it->second] = std::move(line);
  } else {
    data_->lines.push_back(std::move(line));
    try {
      data_->keys.emplace(Text(key), data_->lines.size() - 1);
    } catch (...) {
      data_->lines.pop_back();  // the value stays as it was
      throw;
    }
  }
  stale_ = true;
}

}  // namespace orv
