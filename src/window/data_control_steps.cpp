// Step words for tree views, list views and grids. Clicks go to the view's own area at the place of
// the node or the cell, so the view's signals, and through them the script's event
// procedures, come as they do for a person's clicks.
#include "window/data_control_steps.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include "objects/grid.h"
#include "objects/list_view.h"
#include "objects/qt_text.h"
#include "objects/tree_view.h"
#include "util/numbers.h"

namespace orv {
namespace {

void sendMouseAt(QWidget* target, QPoint at, QEvent::Type type, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF local(at);
  QMouseEvent event(type, local, target->mapToGlobal(local), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
  QApplication::sendEvent(target, &event);
}

void clickAt(QWidget* target, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QPointer<QWidget> guard(target);
  sendMouseAt(target, at, QEvent::MouseButtonPress, Qt::LeftButton, modifiers);
  if (guard) sendMouseAt(target, at, QEvent::MouseButtonRelease, Qt::LeftButton, modifiers);
}

Text word(const TextList& words, size_t i) {
  return i < words.size() ? words[i] : Text();
}

// Types `text` into the line editor that a label edit just opened in `view` (none when the
// edit was refused) and confirms it with Enter. `before` are the editors there were: the
// one of an earlier edit may still be waiting to be deleted.
void typeIntoNewEditor(QWidget* viewport, const QList<QLineEdit*>& before, TextView text) {
  QLineEdit* editor = nullptr;
  for (QLineEdit* e : viewport->findChildren<QLineEdit*>())
    if (!before.contains(e)) editor = e;
  if (!editor) return;
  editor->setText(qtText(text));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(editor, &enter);
  // The delegate takes the text when its queued call comes: it comes now, as the
  // person's next event would let it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

StepOutcome treeStep(TextView verb, const TextList& words, TreeView* tree, std::string& error) {
  const Text path = word(words, 0);
  QTreeWidgetItem* node = tree->find(path);
  if (!node) {
    error = "no node " + toUtf8(path);
    return StepOutcome::Failed;
  }
  if (verb == u"expand" || verb == u"collapse") {
    node->setExpanded(verb == u"expand");
  } else if (verb == u"clicknode") {
    tree->scrollToItem(node);
    clickAt(tree->viewport(), tree->visualItemRect(node).center());
  } else if (verb == u"checknode") {
    if (!tree->checkBoxes()) {
      error = "the tree has no check boxes";
      return StepOutcome::Failed;
    }
    node->setCheckState(0, node->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  } else if (verb == u"edit") {
    // The edit is asked for as F2 asks, so the procedure before it may refuse it.
    QPointer<TreeView> guard(tree);
    tree->setCurrentItem(node);
    tree->scrollToItem(node);
    // The editor of an earlier edit may still be waiting to be deleted: the new one is
    // the one that was not there before.
    const QList<QLineEdit*> before = tree->viewport()->findChildren<QLineEdit*>();
    tree->editItem(node);
    if (guard) typeIntoNewEditor(tree->viewport(), before, word(words, 1));
  } else {
    return StepOutcome::NotMine;
  }
  return StepOutcome::Done;
}

StepOutcome gridStep(TextView verb, const TextList& words, Grid* grid, std::string& error) {
  auto cellAt = [&](size_t first, QPoint& at) {
    const int column = static_cast<int>(ToNumber(word(words, first)));
    const int row = static_cast<int>(ToNumber(word(words, first + 1)));
    if (column < 1 || row < 1 || column >= grid->cells().columns() || row >= grid->cells().rows()) {
      error = "no data cell " + toUtf8(word(words, first)) + "," + toUtf8(word(words, first + 1));
      return false;
    }
    const QModelIndex index = grid->cells().index(row - 1, column - 1);
    grid->scrollTo(index);
    at = grid->visualRect(index).center();
    return true;
  };
  QPoint at;
  if (verb == u"cell") {
    if (!cellAt(0, at)) return StepOutcome::Failed;
    clickAt(grid->viewport(), at);
  } else if (verb == u"cells") {
    QPoint to;
    if (!cellAt(0, at)) return StepOutcome::Failed;
    QPointer<Grid> guard(grid);
    clickAt(grid->viewport(), at);
    if (!guard || !cellAt(2, to)) return guard ? StepOutcome::Failed : StepOutcome::Done;
    clickAt(grid->viewport(), to, Qt::ShiftModifier);
  } else {
    return StepOutcome::NotMine;
  }
  return StepOutcome::Done;
}

// Items and columns of a list view are numbered from 1, in the order its shown view has them.
StepOutcome listViewStep(TextView verb, const TextList& words, ListViewWidget* list,
                         std::string& error) {
  if (verb != u"select" && verb != u"check" && verb != u"header" && verb != u"edit")
    return StepOutcome::NotMine;
  const int n = static_cast<int>(ToNumber(word(words, 0)));
  if (verb == u"header") {
    QHeaderView* header = list->details()->header();
    if (list->view() != 3 || n < 1 || n > list->columnCount()) {
      error = "the list view shows no column " + toUtf8(word(words, 0));
      return StepOutcome::Failed;
    }
    const int x = header->sectionViewportPosition(n - 1) + header->sectionSize(n - 1) / 2;
    clickAt(header->viewport(), QPoint(x, header->height() / 2));
    return StepOutcome::Done;
  }
  if (n < 1 || n > list->itemCount()) {
    error = "the list view has no item " + toUtf8(word(words, 0));
    return StepOutcome::Failed;
  }
  QAbstractItemView* view = list->shown();
  const QModelIndex index = list->model().index(n - 1, 0);
  view->scrollTo(index);
  if (verb == u"select") {
    clickAt(view->viewport(), view->visualRect(index).center());
  } else if (verb == u"check") {
    // What a click on the item's check box does.
    const bool on = list->model().data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
    list->model().setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  } else {
    // A label edit as the user makes it: the editor opens (unless the procedure before the
    // edit refuses it), takes the text and is confirmed with Enter.
    if (!list->labelEditing()) {
      error = "the list view does not let its labels be edited";
      return StepOutcome::Failed;
    }
    QPointer<QAbstractItemView> guard(view);
    view->setCurrentIndex(index);
    const QList<QLineEdit*> before = view->viewport()->findChildren<QLineEdit*>();
    view->edit(index);
    if (guard) typeIntoNewEditor(view->viewport(), before, word(words, 1));
  }
  return StepOutcome::Done;
}

}  // namespace

StepOutcome DataControlStep(TextView verb, const TextList& words, QWidget* target,
                            std::string& error) {
  if (verb == u"scroll") {
    auto* view = qobject_cast<QAbstractScrollArea*>(target);
    if (!view) {
      error = "nothing to scroll";
      return StepOutcome::Failed;
    }
    view->verticalScrollBar()->setValue(static_cast<int>(ToNumber(word(words, 0))));
    return StepOutcome::Done;
  }
  if (auto* tree = dynamic_cast<TreeView*>(target)) return treeStep(verb, words, tree, error);
  if (auto* grid = dynamic_cast<Grid*>(target)) return gridStep(verb, words, grid, error);
  if (auto* list = dynamic_cast<ListViewWidget*>(target))
    return listViewStep(verb, words, list, error);
  static const Text mine[] = {u"expand", u"collapse", u"clicknode", u"checknode", u"edit",
                              u"cell",   u"cells",    u"check",     u"header"};
  for (const Text& m : mine)
    if (verb == m) {
      error = "this object has no nodes, items or cells";
      return StepOutcome::Failed;
    }
  return StepOutcome::NotMine;
}

}  // namespace orv
