// Tables: numeric, string and ring cells with their modes, colours and limits. An edited cell
// becomes the model's cell edit (value, then the commit with the row and column); clicks and
// right clicks carry the cell's point in the panel, as the model maps points to cells.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCache>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEngine>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <array>

#include "platform/qtview/internal.h"

namespace tvx::qtview {

namespace {

enum Role {
  CellTypeRole = Qt::UserRole + 1,
  DataTypeRole,
  FormatRole,
  RingItemsRole,
  RingIndexRole,
};

QString cellText(const ui::TableCell& cell) {
  switch (cell.cellType) {
    case VAL_CELL_NUMERIC: return FormatNumber(cell.value.number, cell.dataType, cell.format, cell.precision);
    case VAL_CELL_RING:
      return cell.ringIndex >= 0 && cell.ringIndex < int(cell.ringItems.size()) ? Utf8(cell.ringItems[cell.ringIndex])
                                                                                 : QString();
    default: return Utf8(cell.value.text);
  }
}

// Everything a cell's picture is drawn from: its size, the surface it goes to, the state, text,
// font and colours the style draws it with, and the background it lies on.
struct CellLook {
  QSize size;
  QImage::Format format = QImage::Format_Invalid;
  int state = 0, features = 0, alignment = 0, elide = 0, direction = 0, position = 0, hints = 0;
  bool decorationSelected = false, enabled = false;
  const QStyle* style = nullptr;
  QString text;
  QFont font;
  QRgb base = 0;
  int backgroundStyle = 0;
  QRgb background = 0;
  std::array<QRgb, 3 * QPalette::NColorRoles> colours{};
  bool operator==(const CellLook&) const = default;
};

size_t qHash(const CellLook& k, size_t seed = 0) {
  seed = qHashMulti(seed, k.size.width(), k.size.height(), int(k.format), k.state, k.features, k.alignment, k.elide,
                    k.direction, k.position, k.hints, k.decorationSelected, k.enabled, k.style, k.text, k.font, k.base,
                    k.backgroundStyle, k.background);
  return qHashRange(k.colours.begin(), k.colours.end(), seed);
}

// Cell pictures kept for an item view's paints: a table or a tree shown again, or painted again
// because something beside it changed, lays out, elides and shapes the text of every visible cell
// anew, most of its paint. A cell whose look has been painted before is drawn from its kept picture,
// painted by the style into an image of the surface's own format over the same background, so
// that the same pixels result. A look is kept from its second paint on: cells whose value keeps
// changing (a polled table) are painted as before.
class CellPictures {
 public:
  // Draws a cell, from its picture when it can. `styled` is the view's `option` as the delegate
  // completes it from the cell's data; `under` is what the view draws the row's panel beneath the
  // cell with.
  void draw(QPainter* painter, const QStyleOptionViewItem& option, const QStyleOptionViewItem& under,
            const QStyleOptionViewItem& styled) {
    CellLook look;
    if (!describe(painter, option, styled, &look)) return paintCell(painter, styled);
    if (const QImage* kept = pictures_.object(look)) return painter->drawImage(option.rect.topLeft(), *kept);
    const size_t key = qHash(look);
    if (!seen_.contains(key)) {
      if (seen_.size() > kSeenLimit) seen_.clear();
      seen_.insert(key);
      return paintCell(painter, styled);
    }
    auto* picture = new QImage(look.size, look.format);
    picture->fill(look.base);
    {
      QPainter p(picture);
      p.setRenderHints(painter->renderHints());
      p.setFont(painter->font());
      p.setPen(painter->pen());
      p.setBrush(painter->brush());
      p.setLayoutDirection(painter->layoutDirection());
      p.translate(-option.rect.topLeft());
      // What the view draws under the cell before the cell itself.
      option.widget->style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &under, &p, option.widget);
      paintCell(&p, styled);
    }
    painter->drawImage(option.rect.topLeft(), *picture);
    pictures_.insert(look, picture, int(picture->sizeInBytes()));
  }

 private:
  static constexpr qsizetype kSeenLimit = 8192;

  // The cell as the delegate paints it.
  static void paintCell(QPainter* painter, const QStyleOptionViewItem& styled) {
    const QWidget* widget = styled.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &styled, painter, widget);
  }
  static constexpr int kKeptBytes = 16 << 20;

  // The look of a cell drawn by the style on a plain raster surface, at whole pixels, on a
  // viewport filled with a single colour; false for any other case (drawn as Qt draws it).
  static bool describe(QPainter* painter, const QStyleOptionViewItem& option, const QStyleOptionViewItem& opt,
                       CellLook* look) {
    const auto* view = qobject_cast<const QAbstractScrollArea*>(option.widget);
    QPaintEngine* engine = painter->paintEngine();
    if (!view || !engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image || option.rect.isEmpty() ||
        option.rect.width() * option.rect.height() > 1 << 18)
      return false;
    const auto* surface = static_cast<const QImage*>(engine->paintDevice());
    const QTransform to = painter->deviceTransform();
    if (surface->devicePixelRatio() != 1 || painter->worldTransform().type() != QTransform::TxNone ||
        to.type() > QTransform::TxTranslate || to.dx() != std::floor(to.dx()) || to.dy() != std::floor(to.dy()))
      return false;
    const QWidget* viewport = view->viewport();
    const QBrush base = viewport->palette().brush(viewport->backgroundRole());
    if (!viewport->autoFillBackground() || base.style() != Qt::SolidPattern || !base.isOpaque()) return false;
    if (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) return false;
    if (opt.backgroundBrush.style() != Qt::NoBrush && opt.backgroundBrush.style() != Qt::SolidPattern) return false;
    look->size = option.rect.size();
    look->format = surface->format();
    look->state = int(opt.state);
    look->features = int(opt.features);
    look->alignment = int(opt.displayAlignment);
    look->elide = int(opt.textElideMode);
    look->direction = int(opt.direction);
    look->position = int(opt.viewItemPosition);
    look->hints = int(painter->renderHints());
    look->decorationSelected = opt.showDecorationSelected;
    look->enabled = option.widget->isEnabled();
    look->style = option.widget->style();
    look->text = opt.text;
    look->font = opt.font;
    look->base = base.color().rgba();
    look->backgroundStyle = int(opt.backgroundBrush.style());
    look->background = opt.backgroundBrush.color().rgba();
    std::size_t k = 0;
    for (int group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      for (int role = 0; role < QPalette::NColorRoles; ++role)
        look->colours[k++] = opt.palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)).rgba();
    return true;
  }

  QCache<CellLook, QImage> pictures_{kKeptBytes};
  QSet<size_t> seen_;
};

// Draws an item view's cells from their kept pictures where it can. A table draws the row's panel
// beneath a cell in the cell's own state; a tree leaves the selection out of it, and the cell
// draws its own.
class PicturedCells : public QStyledItemDelegate {
 public:
  PicturedCells(bool panelShowsSelection, QObject* parent)
      : QStyledItemDelegate(parent), panelShowsSelection_(panelShowsSelection) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem styled = option;
    initStyleOption(&styled, index);
    QStyleOptionViewItem under = option;
    if (!panelShowsSelection_) under.state &= ~QStyle::State_Selected;
    pictures_.draw(painter, option, under, styled);
  }

 private:
  bool panelShowsSelection_;
  mutable CellPictures pictures_;
};

}  // namespace

QAbstractItemDelegate* NewTreeCellDelegate(QObject* parent) { return new PicturedCells(false, parent); }

namespace {

// The editor of a cell by its type; what is typed goes to the model, not into the table. Cells
// are drawn from their kept pictures where they can be.
class CellDelegate : public PicturedCells {
 public:
  CellDelegate(int panel, int control, QObject* parent) : PicturedCells(true, parent), panel_(panel), control_(control) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.data(CellTypeRole).toInt() == VAL_CELL_RING) {
      auto* combo = new QComboBox(parent);
      combo->addItems(index.data(RingItemsRole).toStringList());
      // A choice is made with one pick: commit and close at once.
      QObject::connect(combo, &QComboBox::activated, combo, [self = const_cast<CellDelegate*>(this), combo] {
        emit self->commitData(combo);
        emit self->closeEditor(combo);
      });
      return combo;
    }
    return PicturedCells::createEditor(parent, option, index);
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      combo->setCurrentIndex(index.data(RingIndexRole).toInt());
      return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(index.data(Qt::DisplayRole).toString());
      return;
    }
    PicturedCells::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    const Point cell{index.column() + 1, index.row() + 1};
    const int p = panel_, n = control_;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const int choice = combo->currentIndex();
      if (choice == index.data(RingIndexRole).toInt()) return;
      Later([=] {
        ui::UserSetCellRingIndex(p, n, cell, choice);
        Redraw(p, n);
      });
      return;
    }
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || line->text() == index.data(Qt::DisplayRole).toString()) return;
    ui::Value value;
    if (index.data(CellTypeRole).toInt() == VAL_CELL_NUMERIC) {
      if (!ParseEntry(line->text(), index.data(DataTypeRole).toInt(), index.data(FormatRole).toInt(), &value.number)) {
        Redraw(p, n);   // not a number the cell can hold: it keeps its value
        return;
      }
    } else {
      value.text = FromQString(line->text());
    }
    Later([=] {
      ui::UserSetCell(p, n, cell, value);
      Redraw(p, n);
    });
  }

 private:
  int panel_, control_;
};

class TableView : public ControlView {
 public:
  TableView(int panel, const Control& c, QWidget* canvas) : ControlView(panel, c) {
    table_ = new QTableWidget(canvas);
    table_->setItemDelegate(new CellDelegate(panel_, number_, table_));
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setHighlightSections(false);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    table_->setWordWrap(false);
    table_->setVerticalScrollBar(NewKeptScrollBar(Qt::Vertical));
    table_->setHorizontalScrollBar(NewKeptScrollBar(Qt::Horizontal));
    // The arrow keys move between cells; Tab moves on to the next control. Qt's tables take Tab
    // for the next cell and wrap from the last cell to the first, so Tab could never leave one.
    table_->setTabKeyNavigation(false);
    auto* t = table_;
    const int p = panel_, n = number_;
    // The handlers share the layout, not the view: a widget may outlive its view briefly.
    auto layout = layout_;
    QObject::connect(t, &QTableWidget::cellClicked, t, [layout, p, n](int row, int col) {
      const QPoint at = layout->cellPoint(row, col);
      Later([=] { ui::UserCtrlEvent(p, n, EVENT_LEFT_CLICK, at.y(), at.x()); });
    });
    QObject::connect(t, &QTableWidget::cellDoubleClicked, t, [layout, p, n](int row, int col) {
      const QPoint at = layout->cellPoint(row, col);
      Later([=] { ui::UserCtrlEvent(p, n, EVENT_LEFT_DOUBLE_CLICK, at.y(), at.x()); });
    });
    QObject::connect(t, &QWidget::customContextMenuRequested, t, [layout, t, p, n](const QPoint& pos) {
      const QModelIndex index = t->indexAt(pos);
      const QPoint at = index.isValid() ? layout->cellPoint(index.row(), index.column())
                                        : t->mapToParent(t->viewport()->mapTo(t, pos));
      RightClick(p, n, at, t->viewport()->mapToGlobal(pos));
    });
    // The person's selection and active cell are the model's, for the program to read.
    QObject::connect(t, &QTableWidget::itemSelectionChanged, t, [t, p, n] {
      Rect range = VAL_EMPTY_RECT;
      const QList<QTableWidgetSelectionRange> ranges = t->selectedRanges();
      if (!ranges.isEmpty()) {
        int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
        for (const auto& r : ranges) {
          top = std::min(top, r.topRow());
          left = std::min(left, r.leftColumn());
          bottom = std::max(bottom, r.bottomRow());
          right = std::max(right, r.rightColumn());
        }
        range = MakeRect(top + 1, left + 1, bottom - top + 1, right - left + 1);
      }
      Later([=] { SetTableSelection(p, n, range); });
    });
    QObject::connect(t, &QTableWidget::currentCellChanged, t, [p, n](int row, int col) {
      if (row < 0 || col < 0) return;
      Later([=] { SetActiveTableCell(p, n, MakePoint(col + 1, row + 1)); });
    });
  }

  QWidget* body() const override { return table_; }

  void draw(const Control& c) override {
    if (!c.table) return;
    const ui::Table& t = *c.table;
    Layout& lay = *layout_;
    lay.left = c.left;
    lay.top = c.top + t.headerHeight;
    QSignalBlocker block(table_);
    const bool indicator = c.mode == VAL_INDICATOR;
    const int cols = int(t.columns.size()), rows = int(t.rows.size());
    if (table_->columnCount() != cols) table_->setColumnCount(cols);
    if (table_->rowCount() != rows) table_->setRowCount(rows);
    table_->horizontalHeader()->setFixedHeight(t.headerHeight);
    lay.widths.assign(std::size_t(cols), 0);
    for (int k = 0; k < cols; ++k) {
      const ui::TableColumn& col = t.columns[std::size_t(k)];
      QTableWidgetItem* head = table_->horizontalHeaderItem(k);
      if (!head) table_->setHorizontalHeaderItem(k, head = new QTableWidgetItem);
      if (head->text() != Utf8(col.title)) head->setText(Utf8(col.title));
      if (table_->columnWidth(k) != col.width) table_->setColumnWidth(k, col.width);
      if (table_->isColumnHidden(k) == col.visible) table_->setColumnHidden(k, !col.visible);
      lay.widths[std::size_t(k)] = col.visible ? col.width : 0;
    }
    lay.heights = t.rowHeights;
    lay.heights.resize(std::size_t(rows), t.defaultRowHeight);
    for (int r = 0; r < rows; ++r) {
      const int h = lay.heights[std::size_t(r)];
      if (table_->rowHeight(r) != h) table_->setRowHeight(r, h);
      const auto& row = t.rows[std::size_t(r)];
      for (int k = 0; k < cols && k < int(row.size()); ++k) drawCell(r, k, row[std::size_t(k)], indicator);
    }
    drawSelection(t.selection);
  }

 private:
  void drawCell(int r, int k, const ui::TableCell& cell, bool indicator) {
    QTableWidgetItem* item = table_->item(r, k);
    if (!item) table_->setItem(r, k, item = new QTableWidgetItem);
    const QString text = cellText(cell);
    if (item->text() != text) item->setText(text);
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (!cell.dimmed) flags |= Qt::ItemIsEnabled;
    const bool editable = !indicator && !cell.dimmed && cell.mode != VAL_INDICATOR &&
                          (cell.cellType == VAL_CELL_NUMERIC || cell.cellType == VAL_CELL_STRING ||
                           cell.cellType == VAL_CELL_RING);
    if (editable) flags |= Qt::ItemIsEditable;
    if (item->flags() != flags) item->setFlags(flags);
    const Qt::Alignment align = cell.cellType == VAL_CELL_STRING ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
    if (item->textAlignment() != int(align)) item->setTextAlignment(align);
    // A dimmed cell's text is greyed as disabled text is: its own colour would hide that.
    const QBrush fg = cell.dimmed ? table_->palette().brush(QPalette::Disabled, QPalette::Text)
                                  : QBrush(ToColor(cell.textColor));
    if (item->foreground() != fg) item->setForeground(fg);
    const QBrush bg = cell.bgColor == VAL_TRANSPARENT ? QBrush() : QBrush(ToColor(cell.bgColor));
    if (item->background() != bg) item->setBackground(bg);
    item->setData(CellTypeRole, cell.cellType);
    item->setData(DataTypeRole, cell.dataType);
    item->setData(FormatRole, cell.format);
    if (cell.cellType == VAL_CELL_RING) {
      QStringList ring;
      for (const auto& s : cell.ringItems) ring << Utf8(s);
      item->setData(RingItemsRole, ring);
      item->setData(RingIndexRole, cell.ringIndex);
    }
  }

  void drawSelection(const Rect& sel) {
    const bool empty = sel.height <= 0 || sel.width <= 0;
    if (empty) {
      if (!table_->selectedRanges().isEmpty()) table_->clearSelection();
      return;
    }
    const QTableWidgetSelectionRange want(sel.top - 1, sel.left - 1, sel.top + sel.height - 2,
                                          sel.left + sel.width - 2);
    const auto have = table_->selectedRanges();
    if (have.size() == 1 && have[0].topRow() == want.topRow() && have[0].leftColumn() == want.leftColumn() &&
        have[0].bottomRow() == want.bottomRow() && have[0].rightColumn() == want.rightColumn())
      return;
    table_->clearSelection();
    table_->setRangeSelected(want, true);
    table_->scrollToItem(table_->item(want.topRow(), want.leftColumn()));
  }

  // The table as the model lays it out (no scrolling): the middle of a cell in the panel, so
  // that the program finds the cell the person clicked whatever was scrolled.
  struct Layout {
    int left = 0, top = 0;   // the first row's top edge
    std::vector<int> widths, heights;
    QPoint cellPoint(int row, int col) const {
      int x = left, y = top;
      for (int k = 0; k < col && k < int(widths.size()); ++k) x += widths[std::size_t(k)];
      for (int r = 0; r < row && r < int(heights.size()); ++r) y += heights[std::size_t(r)];
      if (col < int(widths.size())) x += widths[std::size_t(col)] / 2;
      if (row < int(heights.size())) y += heights[std::size_t(row)] / 2;
      return QPoint(x, y);
    }
  };

  QTableWidget* table_;
  std::shared_ptr<Layout> layout_ = std::make_shared<Layout>();
};

}  // namespace

std::unique_ptr<ControlView> MakeTableView(int panel, const Control& c, QWidget* canvas) {
  return std::make_unique<TableView>(panel, c, canvas);
}

}  // namespace tvx::qtview
