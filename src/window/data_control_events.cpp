// The events of tree views and grids, from the signals of their Qt views: node clicks,
// expanding and collapsing, check marks and label edits of a tree; cells entered and
// left, selections and scrolling of a grid.
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>

#include "objects/grid.h"
#include "objects/tree_view.h"
#include "window/qt_object_layer.h"
#include "window/script_window.h"

namespace orv {
namespace {

void run(QtObjectLayer& layer, ObjectId id, const char16_t* what) {
  if (ObjectEntry* e = layer.entry(id)) layer.runElementEvent(*e, what);
}

}  // namespace

void WatchTreeView(QtObjectLayer& layer, ObjectEntry& element) {
  auto* tree = dynamic_cast<TreeView*>(element.widget.data());
  if (!tree) return;
  QtObjectLayer* l = &layer;
  const ObjectId id = element.id;
  // A click on a node runs the click procedure as the node's own click, after the
  // control's click that the mouse makes.
  QObject::connect(tree, &QTreeWidget::itemClicked, [l, id] { run(*l, id, u"をクリック"); });
  QObject::connect(tree, &QTreeWidget::itemExpanded, [l, id] { run(*l, id, u"を展開"); });
  QObject::connect(tree, &QTreeWidget::itemCollapsed, [l, id] { run(*l, id, u"を折りたたむ"); });
  // A change of the check mark, told apart from a change of the text.
  QObject::connect(tree, &QTreeWidget::itemChanged, [l, id, tree](QTreeWidgetItem* node) {
    if (tree->checkChanged(node)) run(*l, id, u"をチェック");
  });
  tree->beforeLabelEdit = [l, id] { run(*l, id, u"のラベル編集直前"); };
  tree->afterLabelEdit = [l, id] { run(*l, id, u"のラベル編集直後"); };
}

void WatchGrid(QtObjectLayer& layer, ObjectEntry& element) {
  auto* grid = dynamic_cast<Grid*>(element.widget.data());
  if (!grid) return;
  QtObjectLayer* l = &layer;
  const ObjectId id = element.id;
  QPointer<Grid> g(grid);
  // Leaving a cell runs while the cell is still the current one; then the new cell is
  // entered, and the selection that follows it changes.
  QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged,
                   [l, id, g](const QModelIndex& current) {
                     if (!g || g->quiet || !current.isValid()) return;
                     run(*l, id, u"のセルを移動前");
                     if (!g) return;
                     g->followView(current);
                     run(*l, id, u"のセルを移動");
                   });
  QObject::connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, [l, id, g] {
    if (!g || g->quiet) return;
    g->followSelection();
    run(*l, id, u"が変化");
  });
  for (QScrollBar* bar : {grid->verticalScrollBar(), grid->horizontalScrollBar()})
    QObject::connect(bar, &QScrollBar::valueChanged, [l, id, g] {
      if (g && !g->quiet) run(*l, id, u"を移動");
    });
}

}  // namespace orv
