// The catalogue of error numbers and messages: every entry has its message, the message
// table is the catalogue's, and the number a script reads back is the catalogue's.
#include "util/error_catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "support/script_harness.h"
#include "util/message_tables.h"
#include "util/numbers.h"

namespace orv {
namespace {

// Walks the numbered catalogue once, checking each entry against ErrorMessage and against the
// kErrorMessages table looked up by the number's decimal text, then compares the table with the
// catalogue row by row.
TEST(ErrorCatalogue, EveryNumberedEntryHasItsMessageInTheMessageTable) {
  // Numbers already met; a second entry with the same number makes the insert report false.
  std::set<int> seen;
  for (const ErrorEntry& entry : NumberedErrorMessages()) {
    const int number = ErrorNumber(entry.code);
    SCOPED_TRACE(number);
    EXPECT_TRUE(seen.insert(number).second) << "one message per number";
    ASSERT_NE(entry.message, nullptr);
    EXPECT_FALSE(TextView(entry.message).empty());
    EXPECT_EQ(ErrorMessage(entry.code), TextView(entry.message));
    // The same message must come back whether it is reached through the code or through the table
    // keyed by intText of the number.
    EXPECT_EQ(TableValue(kErrorMessages, intText(number)), TextView(entry.message));
  }
  // The table holds the catalogue's rows and nothing else, in the catalogue's order.
  const auto& rows = TableRows(kErrorMessages);
  // The sizes are asserted first so the index loop below stays inside both lists.
  ASSERT_EQ(rows.size(), NumberedErrorMessages().size());
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].first, intText(ErrorNumber(NumberedErrorMessages()[i].code)));
}

TEST(ErrorCatalogue, NumbersWithoutATableMessageGiveNone) {
  // These four codes have numbers but no table row, so ErrorMessage gives empty text; the number
  // is streamed so a failure names it.
  for (ErrorCode code : {ErrorCode::Unnumbered, ErrorCode::InvalidValue,
                         ErrorCode::CommandNotCarriedOut, ErrorCode::HostMessage})
    EXPECT_TRUE(ErrorMessage(code).empty()) << ErrorNumber(code);
}

TEST(ErrorCatalogue, EverySharedNumberEntryHasItsMessageAndNumber) {
  const auto entries = SharedNumberMessages();
  std::set<Text> messages;
  for (size_t i = 0; i < entries.size(); ++i) {
    // The index is cast to ErrorText, so the enum must run from zero in the order of
    // SharedNumberMessages; the address check below shows ErrorTextEntry hands back that very
    // element.
    const ErrorEntry& entry = ErrorTextEntry(static_cast<ErrorText>(i));
    SCOPED_TRACE(i);
    EXPECT_EQ(&entry, &entries[i]);
    ASSERT_NE(entry.message, nullptr);
    EXPECT_FALSE(TextView(entry.message).empty());
    EXPECT_TRUE(messages.insert(entry.message).second) << "each message once";
  }
  // Several texts report under one shared number; TooManyDigits, for example, reports under
  // InvalidValue.
  EXPECT_EQ(ErrorTextEntry(ErrorText::TooManyDigits).code, ErrorCode::InvalidValue);
  EXPECT_EQ(ErrorTextEntry(ErrorText::BadIfOrRepeatSyntax).code, ErrorCode::CommandNotCarriedOut);
  EXPECT_EQ(ErrorTextEntry(ErrorText::MissingClosingParentheses).code, ErrorCode::Unnumbered);
  EXPECT_EQ(ErrorTextEntry(ErrorText::ProcedureTakesNoArguments).code,
            ErrorCode::MissingFunctionArguments);
}

TEST(ErrorCatalogue, EveryDetailHasItsTextAndTakesItsPart) {
  const auto details = ErrorDetails();
  for (size_t i = 0; i < details.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(details[i], nullptr);
    EXPECT_FALSE(TextView(details[i]).empty());
    // With no part given, the %1 slot is filled with nothing, so the expected text is the raw
    // detail with every %1 removed.
    EXPECT_EQ(ErrorDetailText(static_cast<ErrorDetail>(i)), replaceAll(details[i], u"%1", u""));
  }
  EXPECT_EQ(ErrorDetailText(ErrorDetail::NotBuiltYet, u"印刷"),
            u"「印刷」は、この版ではまだ使えません。");
  // A detail without a %1 slot ignores the part it is given.
  EXPECT_EQ(ErrorDetailText(ErrorDetail::OutOfMemory, u"x"), u"メモリが足りません。");
}

// A script meets an error and then reads "エラー番号": the number is the catalogue's, and the
// box shows the catalogue's message.
TEST(ErrorCatalogue, ScriptsReadTheCataloguesNumbers) {
  struct Case {
    const char* program;
    ErrorCode code;
    const char16_t* firstLine;
  };
  const Case cases[] = {
      {"ほげ", ErrorCode::UnknownCommand, u"知らない命令です。"},
      {"もし　1＝1", ErrorCode::BadIfSyntax, nullptr},
      {"A（-1）は 1", ErrorCode::NegativeArrayIndex, nullptr},
      {"＊なし へ飛べ", ErrorCode::LabelNotFound, nullptr},
      {"繰り返せ", ErrorCode::MissingCommandArguments, nullptr},
      {"「/nonexistent/x.txt」を開く", ErrorCode::FileNotFound, nullptr},
      {"「x」を表示（", ErrorCode::Unnumbered, u"）が1ヶ所不足しています"},
      {"手順は　引数なし\n終わり\n「［引数なし（1）］」を表示", ErrorCode::MissingFunctionArguments,
       u"オリジナル関数「引数なし」は、必要な情報(引数)が定義されていません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ScriptHarness h;
    // The appended line shows エラー番号 in a message box, so the last box holds the number the error
    // left behind.
    h.run(std::string(c.program) + "\nエラー番号を表示");
    ASSERT_FALSE(h.ui.messages.empty());
    EXPECT_EQ(h.ui.messages.back().text, intText(ErrorNumber(c.code)));
    // Exactly one error must have been raised, so the program fails only once.
    ASSERT_EQ(h.errorNumbers(), std::vector<int>{ErrorNumber(c.code)});
    // A null firstLine means only the number is checked for that case.
    if (c.firstLine) {
      EXPECT_EQ(h.errorFirstLines().front(), c.firstLine);
    }
  }
}

}  // namespace
}  // namespace orv
