// Where a child panel's frame draws the close box of its title bar.
#pragma once

#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

// In the frame's own coordinates, where the frame's style puts it; empty when it has none.
inline QRect CloseBoxOf(QWidget* frame) {
  QStyleOptionTitleBar bar;
  bar.initFrom(frame);
  bar.titleBarFlags = frame->windowFlags();
  bar.subControls = QStyle::SC_All;
  const int border = frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
  bar.rect = QRect(border, border, frame->width() - 2 * border,
                   frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, frame));
  return frame->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, frame);
}
