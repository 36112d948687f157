// The parsed form of a variable used as an array, a table or a dictionary, kept beside
// its text so that reading or writing one element costs the same at any size. Scripts
// still see only text: the parsed form is written back into the text when the whole value
// is read, and it gives exactly the text that editing the text itself would give (the
// element escaping, "、" and "，" as separators, the order of lines and keys).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "util/text.h"

namespace orv {

class ParsedValue {
 public:
  // How the text was cut: at its separators (a one-dimensional array), at its line
  // breaks and then each row at its separators (a table), or into "key=value" lines with
  // an index of the keys (a dictionary).
  enum class Form : uint8_t { None, Fields, Rows, Entries };

  ParsedValue();
  ParsedValue(const ParsedValue& other);
  ParsedValue& operator=(const ParsedValue& other);
  ParsedValue(ParsedValue&& other) noexcept;
  ParsedValue& operator=(ParsedValue&& other) noexcept;
  ~ParsedValue();

  // True after an element was written: the text is older than the parsed form.
  bool stale() const { return stale_; }
  // Writes the parsed form out as text; the form is kept for further element access.
  void writeOut(Text& text) const;
  // Forgets the parsed form (the whole value was replaced). Every write of a variable
  // calls it, so it costs one test when there is nothing to forget.
  void clear() {
    if (form_ != Form::None) forget();
  }

  Form form() const { return form_; }
  // Parses `text` into `form`, replacing the form held so far. The text must be current.
  void parse(Form form, TextView text);

  // One-dimensional array: element `i` (1-based, at least 1) unescaped, "" beyond the end.
  Text element(size_t i) const;
  // Stores `value` escaped as element `i` (at least 1), adding empty elements before it.
  void setElement(size_t i, TextView value);

  // Table: the number of rows (lines).
  size_t rowCount() const;
  // Table: the cell at `row` and `column` (1-based, row at least 1) unescaped; column 0
  // gives the whole row as written; "" for a cell or row beyond the end.
  Text cell(size_t row, size_t column) const;
  // Stores a cell (escaped), or with column 0 the whole row (as given), adding empty rows
  // and cells before it.
  void setCell(size_t row, size_t column, TextView value);

  // Dictionary keys that the index answers for: not empty, without "=" and without a
  // line break. Other keys match across the text's lines and go through the text.
  static bool isIndexedKey(TextView key);
  // The value of `key` with "{/n}" turned back into line breaks; "" when absent.
  Text entry(TextView key) const;
  // Replaces the line of `key`, or appends one, with line breaks in `value` written "{/n}".
  void setEntry(TextView key, TextView value);

 private:
  struct Data;  // the pieces of the form held
  void forget();

  std::unique_ptr<Data> data_;
  Form form_ = Form::None;
  mutable bool stale_ = false;
};

}  // namespace orv
