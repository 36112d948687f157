// Rich text in RTF: the subset the extended text element keeps (fonts, sizes, bold,
// italic, underline, strike-through, colours, paragraphs with alignment and indents),
// read from and written to RTF 1.x. Japanese text is written as \uN with a CP932
// fallback, and read from \uN and from CP932 byte escapes (\'82\'a0) alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/text.h"

namespace orv {

// The look of a run of characters.
struct RichFormat {
  Text font;          // font family; empty: the document's default
  double points = 0;  // size in points; 0: the default
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool hasColour = false;
  uint32_t colour = 0;  // red in the lowest byte, as the language's colours
  bool operator==(const RichFormat&) const = default;
};

struct RichRun {
  Text text;  // no paragraph breaks inside; a line break inside a paragraph is U+2028
  RichFormat format;
  bool operator==(const RichRun&) const = default;
};

enum class RichAlignment { Left = 0, Right = 1, Centre = 2, Justify = 3 };

struct RichParagraph {
  std::vector<RichRun> runs;
  RichAlignment alignment = RichAlignment::Left;
  int leftIndent = 0;   // twips
  int rightIndent = 0;  // twips
  int firstIndent = 0;  // twips, relative to the left indent
  bool operator==(const RichParagraph&) const = default;
};

struct RichDocument {
  std::vector<RichParagraph> paragraphs;
  bool operator==(const RichDocument&) const = default;
  // The plain text: paragraphs joined by CR LF.
  Text plainText() const;
};

// Writes RTF 1.x (ASCII only: other characters as \uN with their CP932 bytes as the
// fallback for readers that know no \u).
std::string WriteRtf(const RichDocument& document);

// Reads RTF; what it does not know (pictures, tables, headers, fields' instructions) is
// skipped, keeping the text it holds. Text that does not start with "{\rtf" is taken as
// plain text, one paragraph per line. From a file's bytes, bytes above 0x7F outside
// escapes are the document's code page; from a script's text, characters are themselves.
RichDocument ReadRtf(std::string_view rtfBytes);
RichDocument ReadRtf(TextView rtfText);

// Adjacent runs of the same format become one; empty runs go.
void MergeRuns(RichParagraph& paragraph);

}  // namespace orv
