// Structured values kept inside plain text: escaped array elements, dictionaries of
// "key=value" lines, CSV, byte lists, and a number-keyed text store.
#pragma once

#include <string>
#include <unordered_map>

#include "util/text.h"

namespace orv {

// Array element escaping: "、"→"{//}", ","→"{**}", "，"→"{*/}", CR LF→"{*n}" (in this
// order); Unescape reverses them. Nothing escapes "{" itself.
Text Escape(TextView text);
Text Unescape(TextView text);

// ReplaceSeparators, split at ",", unescape every element that is not a number.
TextList SplitArrayText(TextView text);
// Escape every element that is not a number and join with `separator`.
Text JoinArrayText(const TextList& elements, TextView separator = u",");

// Dictionary text form: CR LF separated "key=value" lines, a CR LF inside a value written
// "{/n}". DictGet gives "" for an absent key; DictSet replaces the key's line or appends
// one; an empty key leaves the text unchanged.
Text DictGet(TextView text, TextView key);
Text DictSet(TextView text, TextView key, TextView value);

// CSV to the array text form (rows by CR LF, elements by ",", elements escaped). Reads
// RFC 4180 quoting (doubled quotes inside quoted fields) as well as the older form in
// which quotes inside fields were not doubled.
Text CsvToArrayText(TextView text);
// The array text form to CSV: an element that is not a number, or that still changes when
// unescaped once more, is written between double quotes, with embedded quotes doubled
// (RFC 4180), so a field holding a quote and a comma reads back unchanged.
Text ArrayTextToCsv(TextView text);

// Bytes as a list of decimal values joined with ","; and back (non-numeric items give 0).
Text BytesToList(std::string_view bytes);
std::string ListToBytes(TextView list);

// The number-keyed text store shared by the object layer; emptied at every fresh run.
class NumberStore {
 public:
  void set(long number, Text text) { store_[number] = std::move(text); }
  Text get(long number) const;
  void clear() { store_.clear(); }

 private:
  std::unordered_map<long, Text> store_;
};

}  // namespace orv
