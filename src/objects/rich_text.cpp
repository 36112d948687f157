// The extended text element: rich text on QTextEdit, with its RTF read and written by the
// program's own RTF code, its selection's formats, and printing.
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>
#include <limits>
#include <memory>

#include "objects/element_kinds.h"
#include "objects/furniture.h"
#include "objects/properties.h"
#include "objects/property_table.h"
#include "objects/qt_text.h"
#include "util/colour.h"
#include "util/numbers.h"
#include "util/rtf.h"

namespace orv {

namespace {

// Twips (RTF) and pixels at 96 per inch.
int pixelsOfTwips(int twips) {
  // There are 1440 twips and 96 pixels to an inch, so 15 twips make one pixel. 300 twips give 20
  // pixels, and 7 twips give 0.
  return static_cast<int>(std::lround(twips / 15.0));
}
// 10.5 pixels give 157.5, which rounds away from zero to 158 twips.
int twipsOfPixels(double pixels) {
  return static_cast<int>(std::lround(pixels * 15.0));
}

// A font family is recorded only when it differs from the document's default, so runs in the
// default font carry no font name. The point size is recorded only when the format sets one.
RichFormat formatOf(const QTextCharFormat& f, const QFont& base) {
  RichFormat r;
  const QStringList families = f.fontFamilies().toStringList();
  if (!families.isEmpty() && families.first() != base.family())
    r.font = scriptText(families.first());
  if (f.fontPointSize() > 0) r.points = f.fontPointSize();
  // Only a weight of Bold or heavier counts as bold. DemiBold therefore reads as not bold.
  r.bold = f.fontWeight() >= QFont::Bold;
  r.italic = f.fontItalic();
  r.underline = f.fontUnderline();
  r.strike = f.fontStrikeOut();
  if (f.hasProperty(QTextFormat::ForegroundBrush)) {
    const QColor c = f.foreground().color();
    r.hasColour = true;
    // Red goes in the lowest byte, as in the script's colour values, so pure red (255,0,0) becomes
    // 0x0000FF.
    r.colour = static_cast<uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
  }
  return r;
}

QTextCharFormat charFormat(const RichFormat& r) {
  QTextCharFormat f;
  // An empty font name or a non-positive size leaves the property unset, so the text follows the
  // document's default font.
  if (!r.font.empty()) f.setFontFamilies({qtText(r.font)});
  if (r.points > 0) f.setFontPointSize(r.points);
  // Weight, italic, underline and strike-out are always set explicitly. A run that is not bold is
  // therefore made Normal even inside bold text.
  f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(r.italic);
  f.setFontUnderline(r.underline);
  f.setFontStrikeOut(r.strike);
  if (r.hasColour)
    f.setForeground(QColor(static_cast<int>(r.colour & 0xFF),
                           static_cast<int>((r.colour >> 8) & 0xFF),
                           static_cast<int>((r.colour >> 16) & 0xFF)));
  return f;
}

// The property a protected character carries in its format ("選択文字ロック").
constexpr int kProtected = QTextFormat::UserProperty + 1;

// The rich text box: QTextEdit, with what a rich text box has beyond it: a maximum length,
// protected characters that the user cannot change, and addresses marked as links.
class RichTextBox : public QTextEdit {
 public:
  explicit RichTextBox(QWidget* parent) : QTextEdit(parent) {
    // Every change to the document passes through changed(), so links are re-marked after each
    // edit while detection is on.
    QObject::connect(document(), &QTextDocument::contentsChange, this, [this] { changed(); });
  }

  // The limit is checked by room(), and so by typed, committed and pasted input and the 選択 setter.
  // The 内容 setter cuts to it as well.
  int maxLength = 0;  // 0: no limit
  void setLinkDetection(bool on) {
    links_ = on;
    // Turning detection off re-marks at once, which removes the links already marked.
    markLinks();
  }

  bool isProtected(int position) const {
    // characterCount includes the closing paragraph separator, hence the -1. Positions past the
    // text are never protected.
    if (position < 0 || position >= document()->characterCount() - 1) return false;
    QTextCursor c(document());
    // A cursor's format is that of the character before it, so the cursor is placed one past the
    // character asked about. Position 0 places the cursor at 1.
    c.setPosition(position + 1);
    return c.charFormat().boolProperty(kProtected);
  }

 protected:
  // A change by the user that would touch a protected character is refused: typing,
  // deleting, cutting, pasting and dropping all pass through these.
  // Text typed or pasted beyond the maximum length is left out.
  void keyPressEvent(QKeyEvent* event) override {
    // A refused key is accepted and dropped, so QTextEdit never applies it.
    if (editsText(event) && touchesProtected(event->key())) return event->accept();
    // A key that would add a character is dropped when the limit leaves no room.
    if (addsText(event) && room() < 1) return event->accept();
    QTextEdit::keyPressEvent(event);
  }
  void inputMethodEvent(QInputMethodEvent* event) override {
    const QString typed = event->commitString();
    // Input-method text is committed as a whole and refused as a whole. This happens when the
    // selection or the insertion point touches protected text, or when the text is longer than the
    // room left.
    if (!typed.isEmpty() && (touchesProtected(0) || room() < typed.size())) return event->accept();
    QTextEdit::inputMethodEvent(event);
  }
  void insertFromMimeData(const QMimeData* source) override {
    // Pasting or dropping into protected text inserts nothing.
    if (touchesProtected(0)) return;
    if (maxLength <= 0 || !source->hasText()) return QTextEdit::insertFromMimeData(source);
    QMimeData cut;
    // Only the plain text is inserted, cut to the room left: with room 3, "abcdef" inserts "abc".
    // Rich formats in the source are lost.
    cut.setText(source->text().left(std::max(0, room())));
    QTextEdit::insertFromMimeData(&cut);
  }

 public:
  // How many characters may still be added in place of the selection.
  int room() const {
    if (maxLength <= 0) return std::numeric_limits<int>::max();
    const QTextCursor c = textCursor();
    const int length = document()->characterCount() - 1;
    // For example, a limit of 10, 8 characters of text and 3 selected leave 10 - (8 - 3) = 5. The
    // result is below 0 when the text is already longer than the limit, so callers take std::max
    // with 0.
    return maxLength - (length - (c.selectionEnd() - c.selectionStart()));
  }

 private:
  static bool addsText(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) return false;  // cut to the room it has
    // Adding means Return, Enter, Tab, or a printable character typed without Ctrl.
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
           (!event->text().isEmpty() && event->text().at(0).isPrint() &&
            !(event->modifiers() & Qt::ControlModifier));
  }
  static bool editsText(QKeyEvent* event) {
    // Undo and Redo count as edits because they can remove or restore protected characters.
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste) ||
        event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord) ||
        event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::Undo) ||
        event->matches(QKeySequence::Redo))
      return true;
    switch (event->key()) {
      case Qt::Key_Backspace:
      case Qt::Key_Delete:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Tab:
        return true;
      default:
        // Any other key edits text only if it produces a printable character.
        return !event->text().isEmpty() && event->text().at(0).isPrint();
    }
  }
  // Whether an edit at the cursor changes a protected character: the selection, or the
  // character Backspace or Delete takes, or, for text typed in, a place inside a
  // protected run.
  bool touchesProtected(int key) const {
    const QTextCursor c = textCursor();
    if (c.hasSelection()) {
      // With a selection, a single protected character inside it refuses the edit.
      for (int p = c.selectionStart(); p < c.selectionEnd(); ++p)
        if (isProtected(p)) return true;
      return false;
    }
    const int at = c.position();
    if (key == Qt::Key_Backspace) return isProtected(at - 1);
    if (key == Qt::Key_Delete) return isProtected(at);
    // Typing is refused only strictly inside a protected run. If "abc" at positions 2 to 4 is
    // protected, typing at 2 is allowed, but typing at 3 is refused because positions 2 and 3 are
    // both protected. Return and Tab follow this rule too.
    return isProtected(at - 1) && isProtected(at);
  }

  void changed() {
    if (links_) markLinks();
  }

  // Marks every address of the text as a link, and nothing else.
  void markLinks() {
    // Re-marking changes formats, which raises contentsChange and so calls changed() again. The
    // flag stops that from recursing.
    if (busy_) return;
    busy_ = true;
    // Marking changes formats only: the element's "が変化" is not raised for it.
    const bool blocked = blockSignals(true);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setAnchor(false);
    plain.setAnchorHref(QString());
    plain.setFontUnderline(false);
    plain.clearForeground();
    // Only text that was marked before loses its mark.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isAnchor()) {
          // The cursor spans exactly one fragment that carries an anchor.
          QTextCursor c(document());
          c.setPosition(it.fragment().position());
          c.setPosition(it.fragment().position() + it.fragment().length(), QTextCursor::KeepAnchor);
          QTextCharFormat f = it.fragment().charFormat();
          f.setAnchor(false);
          f.setAnchorHref(QString());
          f.setFontUnderline(false);
          f.clearForeground();
          // The fragment's own format is kept, such as bold or font, with only its link attributes
          // removed. setCharFormat then replaces the range's format with it.
          c.setCharFormat(f);
        }
    if (links_) {
      static const QRegularExpression address(
          QStringLiteral(R"((?:https?://|ftp://|file://|mailto:|www\.)[^\s<>"「」（）]+)"));
      const QString text = document()->toPlainText();
      for (auto m = address.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        QTextCursor c(document());
        // Plain-text offsets match document positions, because each block break is one character
        // in both.
        c.setPosition(static_cast<int>(found.capturedStart()));
        c.setPosition(static_cast<int>(found.capturedEnd()), QTextCursor::KeepAnchor);
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(found.captured());
        link.setFontUnderline(true);
        link.setForeground(QColor(0, 0, 255));
        // Merging adds the link attributes and keeps the run's other formats.
        c.mergeCharFormat(link);
      }
    }
    // The earlier blocking state is restored, so a caller that had blocked signals keeps them
    // blocked.
    blockSignals(blocked);
    busy_ = false;
  }

  bool busy_ = false;
  bool links_ = false;
};

RichTextBox* richBox(ObjectEntry& o) {
  // The result is null for a widget that is not a RichTextBox. The handlers that use it rely on
  // the widget being the one MakeRichText creates.
  return dynamic_cast<RichTextBox*>(o.widget.data());
}

}  // namespace

// Each text block becomes one paragraph. Its fragments become runs, and MergeRuns is called once
// all of them are collected.
RichDocument RichDocumentOf(const QTextDocument& doc) {
  RichDocument out;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    RichParagraph p;
    const QTextBlockFormat bf = block.blockFormat();
    const Qt::Alignment a = bf.alignment();
    // Right is tested before centre and justify. A block with no horizontal flag, or AlignLeft, is
    // left-aligned.
    p.alignment = a & Qt::AlignRight     ? RichAlignment::Right
                  : a & Qt::AlignHCenter ? RichAlignment::Centre
                  : a & Qt::AlignJustify ? RichAlignment::Justify
                                         : RichAlignment::Left;
    // Qt's margins are in pixels and RTF's in twips, so a 20-pixel left margin becomes 300 twips.
    p.leftIndent = twipsOfPixels(bf.leftMargin());
    p.rightIndent = twipsOfPixels(bf.rightMargin());
    p.firstIndent = twipsOfPixels(bf.textIndent());
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      p.runs.push_back(
          RichRun{scriptText(fragment.text()), formatOf(fragment.charFormat(), doc.defaultFont())});
    }
    MergeRuns(p);
    out.paragraphs.push_back(std::move(p));
  }
  return out;
}

void SetRichDocument(QTextDocument& doc, const RichDocument& rich) {
  // clear() leaves one empty block. The first paragraph reuses it through setBlockFormat, and each
  // later paragraph inserts a new block.
  doc.clear();
  QTextCursor cursor(&doc);
  bool first = true;
  for (const RichParagraph& p : rich.paragraphs) {
    QTextBlockFormat bf;
    // The table is indexed by RichAlignment's value, so its order must stay Left, Right, Centre,
    // Justify.
    static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
                                           Qt::AlignJustify};
    bf.setAlignment(kAlign[static_cast<int>(p.alignment)]);
    bf.setLeftMargin(pixelsOfTwips(p.leftIndent));
    bf.setRightMargin(pixelsOfTwips(p.rightIndent));
    bf.setTextIndent(pixelsOfTwips(p.firstIndent));
    if (first)
      cursor.setBlockFormat(bf);
    else
      cursor.insertBlock(bf);
    first = false;
    // Each run is inserted with its own format. A paragraph with no runs is just an empty block.
    for (const RichRun& run : p.runs) cursor.insertText(qtText(run.text), charFormat(run.format));
  }
}

namespace prop {
namespace {

// There is no name for justified text. The getter below reports a justified paragraph as left.
const char16_t* const kParagraphAlign[] = {u"左揃え", u"右揃え", u"中央揃え"};

QTextEdit* edit(ObjectEntry& o) {
  return qobject_cast<QTextEdit*>(o.widget.data());
}

// Applies a format to the selection (or to what is typed next when nothing is selected).
void mergeSelection(ObjectEntry& o, const QTextCharFormat& f) {
  QTextCursor c = edit(o)->textCursor();
  if (c.hasSelection()) c.mergeCharFormat(f);
  // This also sets the format that text typed next takes, so setting bold with no selection makes
  // the next characters bold.
  edit(o)->mergeCurrentCharFormat(f);
}

QTextCharFormat selectionFormat(ObjectEntry& o) {
  // This is the format of the single character before the cursor's moving end. A selection of
  // mixed formats reports only that character's format.
  return edit(o)->textCursor().charFormat();
}

void setSelection(ObjectEntry& o, int start, int length) {
  QTextEdit* e = edit(o);
  QTextCursor c = e->textCursor();
  // The closing paragraph separator is excluded, so "abcde" gives an end of 5.
  const int end = e->document()->characterCount() - 1;
  start = std::clamp(start, 0, end);
  c.setPosition(start);
  // The end is clamped as well. With "abcde", start 3 and length 10 select 3 to 5, while a
  // negative length selects backwards: start 3 and length -2 select 1 to 3.
  c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
  e->setTextCursor(c);
}

}  // namespace

const PropertyTable& richTextTable() {
  static const PropertyTable table{
      {{u"内容"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = scriptText(edit(o)->toPlainText()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QString text = qtText(r.Value);
         // The content is cut to the limit, so with a limit of 5, "abcdefg" becomes "abcde".
         if (richBox(o)->maxLength > 0) text.truncate(richBox(o)->maxLength);
         // Setting plain text replaces every format, link mark and protected character.
         return edit(o)->setPlainText(text), true;
       }},
      {{u"RTF内容"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const std::string rtf = WriteRtf(RichDocumentOf(*edit(o)->document()));
         // Each byte of the RTF becomes one character of the result.
         return out = Text(rtf.begin(), rtf.end()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The whole document is replaced, and its paragraph and character formats come from the
         // RTF.
         return SetRichDocument(*edit(o)->document(), ReadRtf(TextView(r.Value))), true;
       }},
      {{u"フォント名"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = scriptText(edit(o)->document()->defaultFont().family()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QFont f = edit(o)->document()->defaultFont();
         // Only the document default changes. Runs that set their own family keep it.
         f.setFamily(qtText(r.Value));
         return edit(o)->document()->setDefaultFont(f), true;
       }},
      {{u"フォントサイズ"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = formatNumber(edit(o)->document()->defaultFont().pointSizeF()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QFont f = edit(o)->document()->defaultFont();
         // A non-positive size keeps the current size, but the font is still set again.
         if (r.Number > 0) f.setPointSizeF(r.Number);
         return edit(o)->document()->setDefaultFont(f), true;
       }},
      {{u"折り返し"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = flag(edit(o)->lineWrapMode() != QTextEdit::NoWrap), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return edit(o)->setLineWrapMode(truth(r) ? QTextEdit::WidgetWidth : QTextEdit::NoWrap),
                true;
       }},
      {{u"選択"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         QString s = edit(o)->textCursor().selectedText();
         // Qt separates paragraphs in the selected text with U+2029. These become CR LF, the
         // script's line end.
         s.replace(QChar(0x2029), QStringLiteral("\r\n"));
         return out = scriptText(s), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QString s = qtText(r.Value);
         s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
         // The inserted text replaces the selection and is cut to the room left. With no limit,
         // room() is the int maximum and nothing is cut.
         return edit(o)->textCursor().insertText(s.left(std::max(0, richBox(o)->room()))), true;
       }},
      {{u"選択スタート"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(edit(o)->textCursor().selectionStart()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // Setting the start collapses the selection to a cursor at that position.
         return setSelection(o, whole(r.Number), 0), true;
       }},
      {{u"選択長さ"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const QTextCursor c = edit(o)->textCursor();
         return out = intText(c.selectionEnd() - c.selectionStart()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // The new length counts from the current start, so with the start at 2, a length of 3
         // selects 2 to 5.
         return setSelection(o, edit(o)->textCursor().selectionStart(), whole(r.Number)), true;
       }},
      {{u"選択太字"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = flag(selectionFormat(o).fontWeight() >= QFont::Bold), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QTextCharFormat f;
         f.setFontWeight(truth(r) ? QFont::Bold : QFont::Normal);
         return mergeSelection(o, f), true;
       }},
      {{u"選択斜体"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = flag(selectionFormat(o).fontItalic()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QTextCharFormat f;
         f.setFontItalic(truth(r));
         return mergeSelection(o, f), true;
       }},
      {{u"選択下線"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = flag(selectionFormat(o).fontUnderline()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QTextCharFormat f;
         f.setFontUnderline(truth(r));
         return mergeSelection(o, f), true;
       }},
      {{u"選択取り消し線"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = flag(selectionFormat(o).fontStrikeOut()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QTextCharFormat f;
         f.setFontStrikeOut(truth(r));
         return mergeSelection(o, f), true;
       }},
      {{u"選択色"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = ColourText(colourValue(selectionFormat(o).foreground().color())), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QTextCharFormat f;
         // The colour is read from the raw text. System colour values become palette colours
         // through QtColour.
         f.setForeground(QtColour(ColourFromText(r.Raw)));
         return mergeSelection(o, f), true;
       }},
      {{u"選択フォント名"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const QStringList families = selectionFormat(o).fontFamilies().toStringList();
         // A character with no family of its own reports the document's default font.
         return out = scriptText(families.isEmpty() ? edit(o)->document()->defaultFont().family()
                                                    : families.first()),
                true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QTextCharFormat f;
         f.setFontFamilies({qtText(r.Value)});
         return mergeSelection(o, f), true;
       }},
      {{u"選択フォントサイズ"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const double size = selectionFormat(o).fontPointSize();
         // A character with no size of its own reports the default font's size.
         return out =
                    formatNumber(size > 0 ? size : edit(o)->document()->defaultFont().pointSizeF()),
                true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QTextCharFormat f;
         if (r.Number > 0) f.setFontPointSize(r.Number);
         return mergeSelection(o, f), true;
       }},
      {{u"選択文字位置"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const Qt::Alignment a = edit(o)->alignment();
         // This is the alignment of the paragraph at the cursor. Justified text reads as 0, 左揃え.
         return out = nameOfNumber(a & Qt::AlignRight     ? 1
                                   : a & Qt::AlignHCenter ? 2
                                                          : 0,
                                   kParagraphAlign),
                true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
         const int n = namedNumber(r, kParagraphAlign);
         // A number outside 0 to 2 aligns the paragraph left.
         return edit(o)->setAlignment(n >= 0 && n < 3 ? kAlign[n] : Qt::AlignLeft), true;
       }},
      {{u"選択左余白", u"選択余白"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         // Margins are read and set in pixels, unlike the twips of the RTF.
         return out = intText(whole(edit(o)->textCursor().blockFormat().leftMargin())), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QTextBlockFormat f;
         f.setLeftMargin(r.Number);
         // The alias 選択余白 sets both sides to the same value.
         if (r.Name == u"選択余白") f.setRightMargin(r.Number);
         // The block format is merged into every paragraph that the selection touches, or into the
         // cursor's paragraph alone.
         return edit(o)->textCursor().mergeBlockFormat(f), true;
       }},
      {{u"選択右余白"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(whole(edit(o)->textCursor().blockFormat().rightMargin())), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QTextBlockFormat f;
         f.setRightMargin(r.Number);
         return edit(o)->textCursor().mergeBlockFormat(f), true;
       }},
      {{u"入力ロック"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = flag(edit(o)->isReadOnly()), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return edit(o)->setReadOnly(truth(r)), true;
       }},
      {{u"選択文字ロック"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         const QTextCursor c = edit(o)->textCursor();
         // With a selection, the result starts true and each selected character must be protected.
         // Without one, it is the character at the cursor. A selection of 2 to 5 with position 4
         // unprotected gives 0.
         bool all = c.hasSelection() || richBox(o)->isProtected(c.position());
         for (int p = c.selectionStart(); all && p < c.selectionEnd(); ++p)
           all = richBox(o)->isProtected(p);
         return out = flag(all), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         QTextCharFormat f;
         f.setProperty(kProtected, truth(r));
         QTextCursor c = edit(o)->textCursor();
         // Without a selection nothing is marked. Text typed next does not become protected.
         if (c.hasSelection()) c.mergeCharFormat(f);
         return true;
       }},
      {{u"制限文字数"},
       [](ObjectEntry& o, ObjectEntry*, Text& out) {
         return out = intText(richBox(o)->maxLength), true;
       },
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         // A negative limit becomes 0, which means no limit. A lower limit does not cut the text
         // already present.
         return richBox(o)->maxLength = std::max(0, whole(r.Number)), true;
       }},
      {{u"アドレス色付け"},
       nullptr,
       [](Orv&, ObjectEntry& o, ObjectEntry*, const PropRecord& r) {
         return richBox(o)->setLinkDetection(truth(r)), true;
       }},
      {{u"縦書き"},
       nullptr,
       [](Orv& engine, ObjectEntry&, ObjectEntry*, const PropRecord& r) {
         // Qt's text editor lays text out in horizontal lines only.
         return reportNotOnLinux(engine, u"拡張テキストの" + r.Name);
       }},
  };
  return table;
}

}  // namespace prop

ElementWidget MakeRichText(ObjectEntry&, QWidget* parent) {
  auto* e = new RichTextBox(parent);
  // Pasted or dropped rich text keeps its formats, except when a limit is set and
  // insertFromMimeData takes the plain text only.
  e->setAcceptRichText(true);
  return {e, QSize(200, 120)};
}

// "印刷" of rich text: the document laid out on the printer's pages at the size it has on
// a screen of 96 dots an inch.
bool PrintRichText(QWidget* widget, QPrinter& printer, QPainter& painter,
                   const std::function<void()>& newPage) {
  auto* e = qobject_cast<QTextEdit*>(widget);
  // A widget that is not a text editor is not printed.
  if (!e) return false;
  // This is the number of printer dots per screen pixel: 600 dpi gives 6.25.
  const double scale = printer.resolution() / 96.0;
  const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
  // The page is measured in screen pixels. A printable width of 4800 dots at 600 dpi lays the text
  // out 768 pixels wide.
  const QSizeF page(area.width() / scale, area.height() / scale);
  // A clone is laid out, so resizing its pages leaves the editor on screen untouched.
  std::unique_ptr<QTextDocument> doc(e->document()->clone());
  doc->setPageSize(page);
  for (int i = 0; i < doc->pageCount(); ++i) {
    // The caller has already begun the document and its first page. A new page is started only
    // before the second page and each one after it.
    if (i) newPage();
    painter.save();
    painter.scale(scale, scale);
    // The drawing is shifted up by i pages and clipped to that page's slice. With pages 1000 high,
    // i = 1 draws document heights 1000 to 2000 at the top of the sheet.
    painter.translate(0, -i * page.height());
    doc->drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
    painter.restore();
  }
  return true;
}

}  // namespace orv
