// The CSV, dictionary and array readers of structured values kept in texts: the bytes,
// decoded as text files are, read as CSV, as an array text, as a table and as a
// dictionary text (with the first line as the key), and written back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/arrays.h"
#include "util/encoding.h"
#include "util/serialize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Text text = decodeTextFile(bytes);

  // CSV to the array form and back.
  const Text table = CsvToArrayText(text);
  (void)ArrayTextToCsv(table);
  (void)ArrayTextToCsv(text);
  for (const Text& row : TableRows(table)) (void)RowCells(row);

  // Array texts.
  const TextList elements = SplitArrayText(text);
  (void)JoinArrayText(elements);
  (void)Unescape(Escape(text));
  for (const Text& row : TableRows(text)) (void)RowCells(row);

  // Dictionary texts: the first line is the key, the rest the dictionary.
  const size_t lineEnd = text.find(u'\n');
  const Text key = lineEnd == Text::npos ? text : text.substr(0, lineEnd);
  const Text dictionary = lineEnd == Text::npos ? Text() : text.substr(lineEnd + 1);
  (void)DictGet(dictionary, key);
  const Text changed = DictSet(dictionary, key, dictionary.substr(0, 16));
  (void)DictGet(changed, key);

  // Byte lists.
  (void)ListToBytes(text);
  (void)BytesToList(bytes);
  return 0;
}
