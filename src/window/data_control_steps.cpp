// Step words for tree views and grids. Clicks go to the view's own area at the place of
// the node or the cell, so the view's signals, and through them the script's event
// procedures, come as they do for a person's clicks.
#include "window/data_control_steps.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include "objects/grid.h"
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
    if (!guard) return StepOutcome::Done;
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : tree->viewport()->findChildren<QLineEdit*>())
      if (!before.contains(e)) editor = e;
    if (!editor) return StepOutcome::Done;  // refused: nothing to type into
    editor->setText(qtText(word(words, 1)));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(editor, &enter);
    // The delegate takes the text when its queued call comes: it comes now, as the
    // person's next event would let it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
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
  static const Text mine[] = {u"expand", u"collapse", u"clicknode", u"checknode",
                              u"edit",   u"cell",     u"cells"};
  for (const Text& m : mine)
    if (verb == m) {
      error = "this object has no nodes or cells";
      return StepOutcome::Failed;
    }
  return StepOutcome::NotMine;
}

}  // namespace orv
