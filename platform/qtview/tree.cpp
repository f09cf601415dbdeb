// Trees: items in the model's display order with their parents, columns and cell colours.
// Clicks carry the item's point in the panel as the model maps points to items (rows of a fixed
// height under an optional header, columns of equal width), and a person's expand or collapse
// is kept in the model so that both count the same rows.
#include <QHeaderView>
#include <QTreeWidget>

#include "platform/qtview/internal.h"

namespace tvx::qtview {

namespace {

constexpr int kRowHeight = 20;   // the model's row height of trees
constexpr int IndexRole = Qt::UserRole + 1;

struct TreeLayout {
  int left = 0, top = 0, width = 0, columns = 1;
  std::vector<int> parents;
  std::vector<bool> collapsed;

  bool shown(int index) const {
    for (int p = parents[std::size_t(index)]; p >= 0; p = parents[std::size_t(p)])
      if (collapsed[std::size_t(p)]) return false;
    return true;
  }
  QPoint itemPoint(int index, int column) const {
    int row = 0;
    for (int k = 0; k < index && k < int(parents.size()); ++k)
      if (shown(k)) ++row;
    const int header = columns > 1 ? kRowHeight : 0;
    const int colWidth = std::max(1, width / std::max(1, columns));
    return QPoint(left + column * colWidth + colWidth / 2, top + header + row * kRowHeight + kRowHeight / 2);
  }
};

class TreeView : public ControlView {
 public:
  TreeView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) {
    tree_ = new QTreeWidget(canvas);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setUniformRowHeights(true);
    tree_->setExpandsOnDoubleClick(false);   // a double click is the program's
    tree_->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(kRowHeight - 2));
    auto* t = tree_;
    auto layout = layout_;
    const int p = panel_, n = number_;
    auto indexOf = [](QTreeWidgetItem* item) { return item ? item->data(0, IndexRole).toInt() : -1; };
    QObject::connect(t, &QTreeWidget::itemClicked, t, [=](QTreeWidgetItem* item, int column) {
      const QPoint at = layout->itemPoint(indexOf(item), column);
      Later([=] { ui::UserCtrlEvent(p, n, EVENT_LEFT_CLICK, at.y(), at.x()); });
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [=](QTreeWidgetItem* item, int column) {
      const QPoint at = layout->itemPoint(indexOf(item), column);
      Later([=] { ui::UserCtrlEvent(p, n, EVENT_LEFT_DOUBLE_CLICK, at.y(), at.x()); });
    });
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [=](QTreeWidgetItem* item) {
      const int index = indexOf(item);
      if (index < 0) return;
      Later([=] {
        ui::UserSetIndex(p, n, index);
        Redraw(p, n);
      });
    });
    auto expand = [=](QTreeWidgetItem* item, bool collapsed) {
      const int index = indexOf(item);
      if (index < 0 || index >= int(layout->collapsed.size())) return;
      layout->collapsed[std::size_t(index)] = collapsed;
      Later([=] { SetTreeItemAttribute(p, n, index, ATTR_COLLAPSED, collapsed ? 1 : 0); });
    };
    QObject::connect(t, &QTreeWidget::itemExpanded, t, [=](QTreeWidgetItem* item) { expand(item, false); });
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [=](QTreeWidgetItem* item) { expand(item, true); });
    QObject::connect(t, &QWidget::customContextMenuRequested, t, [=](const QPoint& pos) {
      QTreeWidgetItem* item = t->itemAt(pos);
      const QPoint at = item ? layout->itemPoint(indexOf(item), t->header()->logicalIndexAt(pos.x()))
                             : t->mapToParent(t->viewport()->mapTo(t, pos));
      RightClick(p, n, at, t->viewport()->mapToGlobal(pos));
    });
  }

  QWidget* body() const override { return tree_; }

  void draw(const Control& c) override {
    QSignalBlocker block(tree_);
    TreeLayout& lay = *layout_;
    lay.left = c.left;
    lay.top = c.top;
    lay.width = c.width;
    lay.columns = std::max(1, c.treeColumns);
    const int n = int(c.treeItems.size());
    std::vector<int> parents;
    for (const auto& item : c.treeItems) parents.push_back(item.parent);

    if (tree_->columnCount() != lay.columns) tree_->setColumnCount(lay.columns);
    QStringList titles;
    for (int k = 0; k < lay.columns; ++k)
      titles << (k < int(c.treeColumnTitles.size()) ? Utf8(c.treeColumnTitles[std::size_t(k)]) : QString());
    tree_->setHeaderLabels(titles);
    tree_->setHeaderHidden(lay.columns <= 1);
    if (tree_->header()->height() != kRowHeight && lay.columns > 1) tree_->header()->setFixedHeight(kRowHeight);
    if (!sized_) {
      for (int k = 0; k < lay.columns; ++k) tree_->setColumnWidth(k, c.width / lay.columns);
      sized_ = true;
    }

    if (parents != lay.parents) {
      // The structure changed: build the items again.
      tree_->clear();
      items_.clear();
      for (int i = 0; i < n; ++i) {
        const int parent = parents[std::size_t(i)];
        QTreeWidgetItem* item = parent >= 0 && parent < i ? new QTreeWidgetItem(items_[std::size_t(parent)])
                                                          : new QTreeWidgetItem(tree_);
        item->setData(0, IndexRole, i);
        items_.push_back(item);
      }
      lay.parents = parents;
    }
    lay.collapsed.assign(std::size_t(n), false);
    for (int i = 0; i < n; ++i) {
      const ui::TreeItem& model = c.treeItems[std::size_t(i)];
      QTreeWidgetItem* item = items_[std::size_t(i)];
      for (int k = 0; k < lay.columns; ++k) {
        const QString text = k < int(model.cells.size()) ? Utf8(model.cells[std::size_t(k)]) : QString();
        if (item->text(k) != text) item->setText(k, text);
        auto fg = model.cellColors.find(k * 2), bg = model.cellColors.find(k * 2 + 1);
        item->setForeground(k, fg == model.cellColors.end() ? QBrush() : QBrush(ToColor(fg->second)));
        item->setBackground(k, bg == model.cellColors.end() ? QBrush() : QBrush(ToColor(bg->second)));
      }
      lay.collapsed[std::size_t(i)] = model.collapsed;
      if (item->childCount() && item->isExpanded() == model.collapsed) item->setExpanded(!model.collapsed);
    }
    if (c.selectedIndex >= 0 && c.selectedIndex < n) tree_->setCurrentItem(items_[std::size_t(c.selectedIndex)]);
  }

 private:
  QTreeWidget* tree_;
  std::vector<QTreeWidgetItem*> items_;
  std::shared_ptr<TreeLayout> layout_ = std::make_shared<TreeLayout>();
  bool sized_ = false;
};

}  // namespace

std::unique_ptr<ControlView> MakeTreeView(int panel, const Control& c, QWidget* canvas) {
  return std::make_unique<TreeView>(panel, c, canvas);
}

}  // namespace tvx::qtview
