// Trees: items in the model's display order with their parents, columns and cell colours.
// A dictionary tree holds a hundred thousand items, so the widget keeps only their shape (each
// item's parent and children) and reads the cells it paints from the model as it paints them:
// a draw after a change of values costs nothing per item, and building the items again when the
// shape changes is one pass over them.
// Clicks carry the item's point in the panel as the model maps points to items (rows of a fixed
// height under an optional header, columns of equal width), and a person's expand or collapse
// is kept in the model so that both count the same rows.
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QEvent>
#include <QTreeView>
#include <span>

#include "platform/qtview/internal.h"

namespace tvx::qtview {

namespace {

constexpr int kRowHeight = 20;   // the model's row height of trees

struct TreeLayout {
  int left = 0, top = 0, width = 0, columns = 1;
  std::vector<int> parents;
  std::vector<char> collapsed;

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

// The items as the view sees them: the shape is held here, the cells are read from the model.
// An index's internal id is the item's number in the model's order.
class TreeItems : public QAbstractItemModel {
 public:
  TreeItems(int panel, int control) : panel_(panel), control_(control) {}

  // A new shape: every item is built again. Each item's children are listed in one array, the
  // lists one after the other in item order, the top level's last: two passes over the items
  // and no list of its own per item.
  void reshape(const std::vector<int>& parents, int columns, const QStringList& titles) {
    beginResetModel();
    columns_ = columns;
    titles_ = titles;
    count_ = parents.size();
    parents_ = parents;
    const auto listOf = [&](std::size_t i) {
      const int p = parents[i];
      return p >= 0 && std::size_t(p) < i ? std::size_t(p) : count_;
    };
    childStart_.assign(count_ + 2, 0);
    for (std::size_t i = 0; i < count_; ++i) ++childStart_[listOf(i) + 1];
    for (std::size_t k = 1; k < childStart_.size(); ++k) childStart_[k] += childStart_[k - 1];
    std::vector<int> placed(count_ + 1, 0);
    children_.resize(count_);
    rowInParent_.resize(count_);
    for (std::size_t i = 0; i < count_; ++i) {
      const std::size_t list = listOf(i);
      rowInParent_[i] = placed[list]++;
      children_[std::size_t(childStart_[list] + rowInParent_[i])] = int(i);
    }
    endResetModel();
  }
  void retitle(int columns, const QStringList& titles) {
    if (columns != columns_) {
      reshape(parents_, columns, titles);
      return;
    }
    if (titles == titles_) return;
    titles_ = titles;
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columns_ - 1));
  }
  QModelIndex itemIndex(int item, int column = 0) const {
    if (item < 0 || std::size_t(item) >= count_) return {};
    return createIndex(rowInParent_[std::size_t(item)], column, quintptr(item));
  }
  static int itemOf(const QModelIndex& index) { return index.isValid() ? int(index.internalId()) : -1; }
  bool hasChildren(int item) const { return !childrenOf(std::size_t(item)).empty(); }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    const std::span<const int> list = childrenOf(parent);
    if (row < 0 || row >= int(list.size()) || column < 0 || column >= columns_) return {};
    return createIndex(row, column, quintptr(list[std::size_t(row)]));
  }
  QModelIndex parent(const QModelIndex& child) const override {
    const int item = itemOf(child);
    if (item < 0) return {};
    const int p = parents_[std::size_t(item)];
    return p >= 0 && p < item ? itemIndex(p) : QModelIndex();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    if (parent.column() > 0) return 0;
    return int(childrenOf(parent).size());
  }
  int columnCount(const QModelIndex& = {}) const override { return columns_; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titles_.size()) return {};
    return titles_[section];
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::BackgroundRole) return {};
    const int item = itemOf(index);
    const int column = index.column();
    std::string text;
    int color = -1;
    ui::ReadPanel(panel_, [&](const Panel& p) {
      const Control* c = p.find(control_);
      // Items added or removed since the last draw: the next draw builds them again.
      if (!c || c->treeItems.size() != count_) return;
      const ui::TreeItem& t = c->treeItems[std::size_t(item)];
      if (role == Qt::DisplayRole) {
        text = t.cell(column);
        return;
      }
      auto it = t.cellColors.find(column * 2 + (role == Qt::BackgroundRole));
      if (it != t.cellColors.end()) color = it->second;
    });
    if (role == Qt::DisplayRole) return Utf8(text);
    return color < 0 ? QVariant() : QVariant(QBrush(ToColor(color)));
  }

 private:
  std::span<const int> childrenOf(std::size_t list) const {
    if (list >= count_ + 1 || childStart_.size() != count_ + 2) return {};
    return std::span<const int>(children_).subspan(std::size_t(childStart_[list]),
                                                    std::size_t(childStart_[list + 1] - childStart_[list]));
  }
  std::span<const int> childrenOf(const QModelIndex& parent) const {
    const int item = itemOf(parent);
    return childrenOf(item < 0 ? count_ : std::size_t(item));
  }

  int panel_, control_;
  int columns_ = 1;
  QStringList titles_;
  std::size_t count_ = 0;
  std::vector<int> parents_;
  std::vector<int> children_;     // every item's children, then the top level's
  std::vector<int> childStart_;   // where each item's list in children_ begins, and one past the end
  std::vector<int> rowInParent_;
};

class TreeView : public ControlView {
 public:
  TreeView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) {
    tree_ = new QTreeView(canvas);
    items_ = new TreeItems(panel, c.number);
    items_->setParent(tree_);
    tree_->setModel(items_);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setUniformRowHeights(true);
    tree_->setExpandsOnDoubleClick(false);   // a double click is the program's
    tree_->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(kRowHeight - 2));
    tree_->setItemDelegate(NewTreeCellDelegate(tree_));
    tree_->setVerticalScrollBar(NewKeptScrollBar(Qt::Vertical));
    tree_->setHorizontalScrollBar(NewKeptScrollBar(Qt::Horizontal));
    auto* t = tree_;
    auto layout = layout_;
    const int p = panel_, n = number_;
    QObject::connect(t, &QTreeView::clicked, t, [=](const QModelIndex& index) {
      const QPoint at = layout->itemPoint(TreeItems::itemOf(index), index.column());
      Later([=] { ui::UserCtrlEvent(p, n, EVENT_LEFT_CLICK, at.y(), at.x()); });
    });
    QObject::connect(t, &QTreeView::doubleClicked, t, [=](const QModelIndex& index) {
      const QPoint at = layout->itemPoint(TreeItems::itemOf(index), index.column());
      Later([=] { ui::UserCtrlEvent(p, n, EVENT_LEFT_DOUBLE_CLICK, at.y(), at.x()); });
    });
    QObject::connect(t->selectionModel(), &QItemSelectionModel::currentChanged, t, [=](const QModelIndex& current) {
      const int index = TreeItems::itemOf(current);
      if (index < 0) return;
      Later([=] {
        ui::UserSetIndex(p, n, index);
        Redraw(p, n);
      });
    });
    auto expand = [=](const QModelIndex& at, bool collapsed) {
      const int index = TreeItems::itemOf(at);
      if (index < 0 || index >= int(layout->collapsed.size())) return;
      layout->collapsed[std::size_t(index)] = collapsed;
      Later([=] { SetTreeItemAttribute(p, n, index, ATTR_COLLAPSED, collapsed ? 1 : 0); });
    };
    QObject::connect(t, &QTreeView::expanded, t, [=](const QModelIndex& at) { expand(at, false); });
    QObject::connect(t, &QTreeView::collapsed, t, [=](const QModelIndex& at) { expand(at, true); });
    tree_->installEventFilter(&shown_);
    shown_.onShow = [this] {
      if (std::unique_ptr<Control> pending = std::move(later_)) draw(*pending);
    };
    QObject::connect(t, &QWidget::customContextMenuRequested, t, [=](const QPoint& pos) {
      const QModelIndex index = t->indexAt(pos);
      const QPoint at = index.isValid()
                            ? layout->itemPoint(TreeItems::itemOf(index), t->header()->logicalIndexAt(pos.x()))
                            : t->mapToParent(t->viewport()->mapTo(t, pos));
      RightClick(p, n, at, t->viewport()->mapToGlobal(pos));
    });
  }

  QWidget* body() const override { return tree_; }

  void draw(const Control& c) override {
    // A hidden tree (the dictionary's, filled at start-up behind its closed panel) is built
    // when it is shown, once, rather than at every draw while it fills.
    if (!tree_->isVisible()) {
      later_ = std::make_unique<Control>(CopyControl(c));
      return;
    }
    later_.reset();
    QSignalBlocker block(tree_), blockSelection(tree_->selectionModel());
    TreeLayout& lay = *layout_;
    lay.left = c.left;
    lay.top = c.top;
    lay.width = c.width;
    const int columns = std::max(1, c.treeColumns);
    QStringList titles;
    for (int k = 0; k < columns; ++k)
      titles << (k < int(c.treeColumnTitles.size()) ? Utf8(c.treeColumnTitles[std::size_t(k)]) : QString());

    // The shape and the expanded items, read under the model's lock; the cells stay there.
    std::vector<int> parents;
    std::vector<char> collapsed;
    int selected = -1;
    ui::ReadPanel(panel_, [&](const Panel& p) {
      const Control* model = p.find(number_);
      if (!model) return;
      parents.reserve(model->treeItems.size());
      collapsed.reserve(model->treeItems.size());
      for (const ui::TreeItem& item : model->treeItems) {
        parents.push_back(item.parent);
        collapsed.push_back(item.collapsed);
      }
      selected = model->selectedIndex;
    });
    const int n = int(parents.size());

    tree_->setHeaderHidden(columns <= 1);
    if (tree_->header()->height() != kRowHeight && columns > 1) tree_->header()->setFixedHeight(kRowHeight);
    const bool reshaped = parents != lay.parents || columns != lay.columns;
    if (reshaped) {
      items_->reshape(parents, columns, titles);
      lay.parents = parents;
      // Every item with children is unfolded but those the model holds collapsed. Told item by
      // item the view keeps a note of each of these only; unfolding the whole tree in one go
      // would keep one of every leaf too, a hundred thousand in the dictionary's tree.
      for (int i = 0; i < n; ++i)
        if (!collapsed[std::size_t(i)] && items_->hasChildren(i))
          tree_->setExpanded(items_->itemIndex(i), true);
      lay.collapsed = collapsed;
      // The rows laid out once, now: the scroll bars they need are there before the columns are
      // first sized.
      tree_->doItemsLayout();
    } else {
      items_->retitle(columns, titles);
      // The cells may all have changed; only the rows in view are read again. (A change of
      // data over every row would have the view measure every row.)
      tree_->viewport()->update();
    }
    lay.columns = columns;
    if (!sized_) {
      for (int k = 0; k < columns; ++k) tree_->setColumnWidth(k, c.width / columns);
      sized_ = true;
    }
    for (int i = 0; i < n; ++i) {
      if (collapsed[std::size_t(i)] == lay.collapsed[std::size_t(i)]) continue;
      lay.collapsed[std::size_t(i)] = collapsed[std::size_t(i)];
      if (items_->hasChildren(i)) tree_->setExpanded(items_->itemIndex(i), !collapsed[std::size_t(i)]);
    }
    if (selected >= 0 && selected < n && TreeItems::itemOf(tree_->currentIndex()) != selected)
      tree_->setCurrentIndex(items_->itemIndex(selected));
  }

 private:
  // Runs onShow when the widget it watches is shown.
  struct ShowWatch : QObject {
    std::function<void()> onShow;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show && onShow) onShow();
      return false;
    }
  };
  QTreeView* tree_;
  TreeItems* items_;
  ShowWatch shown_;
  std::unique_ptr<Control> later_;   // the last draw, put off while the tree is hidden
  std::shared_ptr<TreeLayout> layout_ = std::make_shared<TreeLayout>();
  bool sized_ = false;
};

}  // namespace

std::unique_ptr<ControlView> MakeTreeView(int panel, const Control& c, QWidget* canvas) {
  return std::make_unique<TreeView>(panel, c, canvas);
}

}  // namespace tvx::qtview
