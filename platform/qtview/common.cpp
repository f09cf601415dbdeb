// What every control's widgets share: copies of the model's data, colours, numbers as text,
// the label and the geometry, and the context menu.
#include <QLabel>
#include <QMenu>

#include "platform/qtview/internal.h"

namespace tvx::qtview {

Control CopyControl(const Control& c) {
  Control out;
  out.number = c.number;
  out.kind = c.kind;
  out.constantName = c.constantName;
  out.label = c.label;
  out.callbackName = c.callbackName;
  out.callback = c.callback;
  out.left = c.left;
  out.top = c.top;
  out.width = c.width;
  out.height = c.height;
  out.visible = c.visible;
  out.dimmed = c.dimmed;
  out.mode = c.mode;
  out.dataType = c.dataType;
  out.value = c.value;
  out.min = c.min;
  out.max = c.max;
  out.format = c.format;
  out.precision = c.precision;
  out.textColor = c.textColor;
  out.bgColor = c.bgColor;
  out.tooltip = c.tooltip;
  out.items = c.items;
  out.selectedIndex = c.selectedIndex;
  out.lines = c.lines;
  out.treeItems = c.treeItems;
  out.treeColumns = c.treeColumns;
  out.treeColumnTitles = c.treeColumnTitles;
  if (c.table) out.table = std::make_unique<ui::Table>(*c.table);
  if (c.graph) out.graph = std::make_unique<ui::Graph>(*c.graph);
  out.interval = c.interval;
  out.enabled = c.enabled;
  out.pages = c.pages;
  out.activePage = c.activePage;
  out.menuItems = c.menuItems;
  out.hiddenBuiltIns = c.hiddenBuiltIns;
  out.otherAttributes = c.otherAttributes;
  return out;
}

QColor ToColor(int rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::string FromQString(const QString& text) { return text.toUtf8().toStdString(); }

bool IsIntegerType(int dataType) { return dataType != VAL_FLOAT && dataType != VAL_DOUBLE && dataType != VAL_STRING; }

QString FormatNumber(double v, int dataType, int format, int precision) {
  if (format == VAL_HEX_FORMAT) {
    const long long n = static_cast<long long>(v);
    return n < 0 ? QStringLiteral("-") + QString::number(-n, 16).toUpper() : QString::number(n, 16).toUpper();
  }
  if (IsIntegerType(dataType)) return QString::number(static_cast<long long>(v));
  return QString::number(v, 'f', std::max(0, precision));
}

ControlView::~ControlView() {
  if (label_) label_->deleteLater();
}

void ControlView::place(const Control& c, QWidget* canvas) {
  QWidget* b = body();
  if (!b) return;
  const QRect rect(c.left, c.top, std::max(1, c.width), std::max(1, c.height));
  if (b->geometry() != rect) b->setGeometry(rect);
  b->setVisible(c.visible);
  b->setEnabled(!c.dimmed);
  const QString tip = Utf8(c.tooltip);
  if (b->toolTip() != tip) b->setToolTip(tip);

  QPalette pal = canvas->palette();
  if (c.textColor != VAL_BLACK) {
    const QColor fg = ToColor(c.textColor);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) pal.setColor(role, fg);
  }
  const bool filled = c.bgColor != VAL_TRANSPARENT;
  if (filled) {
    const QColor bg = ToColor(c.bgColor);
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) pal.setColor(role, bg);
  }
  if (b->palette() != pal) b->setPalette(pal);
  if (kind_ == CTRL_TEXT_MSG || kind_ == CTRL_DECORATION) b->setAutoFillBackground(filled);

  const LabelPlace where = labelPlace();
  if (where == LabelPlace::None || c.label.empty()) {
    if (label_) label_->hide();
    return;
  }
  if (!label_) label_ = new QLabel(canvas);
  label_->setText(Utf8(c.label));
  const QSize hint = label_->sizeHint();
  QRect lr;
  if (where == LabelPlace::Above)
    lr = QRect(c.left, std::max(0, c.top - hint.height() - 1), std::max(c.width, hint.width()), hint.height());
  else
    lr = QRect(c.left + c.width + 4, c.top + (c.height - hint.height()) / 2, hint.width(), hint.height());
  if (label_->geometry() != lr) label_->setGeometry(lr);
  label_->setVisible(c.visible);
  label_->setEnabled(!c.dimmed);
}

void ShowControlMenu(int panel, int control, const QPoint& globalPos) {
  std::vector<std::pair<int, std::string>> items;
  ui::ReadPanel(panel, [&](const Panel& p) {
    if (const Control* c = p.find(control))
      for (const auto& i : c->menuItems) items.emplace_back(i.number, i.label);
  });
  if (items.empty()) return;
  QMenu menu;
  for (const auto& [number, label] : items) menu.addAction(Utf8(label))->setData(number);
  if (QAction* chosen = menu.exec(globalPos)) ui::UserChooseCtrlMenuItem(panel, control, chosen->data().toInt());
}

void RightClick(int panel, int control, QPoint panelPoint, const QPoint& globalPos) {
  // Event data: 1 the vertical, 2 the horizontal position in the panel.
  Later([=] {
    if (ui::UserCtrlEvent(panel, control, EVENT_RIGHT_CLICK, panelPoint.y(), panelPoint.x()) == 0)
      ShowControlMenu(panel, control, globalPos);
  });
}

}  // namespace tvx::qtview
