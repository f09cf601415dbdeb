// The parameter panel's fixture with the panels drawn by the real Qt view.
#pragma once

#include <QApplication>

#include "fixture.h"
#include "platform/qtview/qtview.h"
#include "platform/ui/view.h"

class ParamPanelInQt : public ParamPanel {
 protected:
  void installView() override {
    tvx::ui::ResetModel();
    tvx::ui::UseQtView();
  }
  void TearDown() override {
    ParamPanel::TearDown();
    tvx::ui::ResetModel();
    tvx::ui::InstallView(nullptr);
    QApplication::processEvents();
  }
};
