// Window furniture: tool bars, status bars, progress bars, sliders, tab strips and the
// extended text element. What their files share with the rest of the window module.
#pragma once

#include <QWidget>
#include <functional>

#include "objects/object_table.h"
#include "ui/object_layer.h"
#include "util/rtf.h"
#include "util/text.h"

class QPainter;
class QPrinter;
class QTabBar;
class QTextDocument;

namespace orv {

class Orv;

namespace prop {
// Names that address a part ("2番目の内容" of a status bar, "2番目の名前" of a tab strip,
// "保存の名前" or "1番目のヒント" of a tool bar): NotSupported when the name addresses none,
// so the kind's table is asked next. `out` is null for a write; `engine` null for a read.
PropStatus PanelProperty(Orv* engine, ObjectEntry& o, const PropRecord& r, Text* out);
PropStatus TabProperty(Orv* engine, ObjectEntry& o, const PropRecord& r, Text* out);
PropStatus ToolButtonProperty(Orv* engine, ObjectEntry& o, const PropRecord& r, Text* out);
}  // namespace prop

// The addressed parts of the object's kind, as above; NotSupported for other kinds.
PropStatus FurnitureProperty(Orv* engine, ObjectEntry& o, const PropRecord& r, Text* out);

// "追加" on furniture: a panel, a tab (its caption and key), a tool-bar button ("-" a
// placeholder; with a picture file). False when the object is none of them or the
// picture could not be read.
bool AddFurnitureItem(ObjectEntry& o, const Text& text, const Text& pictureFile);
// The "追加" command on furniture: one item, or each cell of an array text (`list`), with
// the picture for each. False when the object is no furniture.
bool AddFurnitureItems(ObjectEntry& o, const Text& text, const Text& pictureFile, bool list);

// The tab bar of a tab strip (nullptr for another widget).
QTabBar* TabBarOf(QWidget* widget);

// Rich text and QTextDocument.
RichDocument RichDocumentOf(const QTextDocument& doc);
void SetRichDocument(QTextDocument& doc, const RichDocument& rich);
// "印刷" of an extended text element on the open document's pages; false for another widget.
bool PrintRichText(QWidget* widget, QPrinter& printer, QPainter& painter,
                   const std::function<void()>& newPage);

}  // namespace orv
