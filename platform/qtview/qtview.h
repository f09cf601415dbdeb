// The Qt view of the user-interface model: real windows for the model's panels.
//
// The program installs it with ui::UseQtView() before InitRunTimeEngine. Tests and tools that
// look at the windows use the functions below (main thread only).
#pragma once

#include <QRectF>
#include <vector>

class QWidget;

namespace tvx::qtview {

// The window of a top-level or child panel, or the page widget of a tab page; nullptr when the
// panel does not exist. A panel not drawn yet (it has never been shown) is drawn first.
QWidget* WindowOf(int panel);
// The widget that shows a control (drawing its panel first, as WindowOf); nullptr when there is
// none (timers have none).
QWidget* WidgetOf(int panel, int control);
// The label drawn beside or above a control's body; nullptr when it has none.
QWidget* LabelOf(int panel, int control);
// Where a graph's annotation captions are drawn, in its chart's scene (the plot area's
// coordinates); empty when the control is not a drawn graph.
std::vector<QRectF> CaptionBoxesOf(int panel, int control);
// Draws every change of the model that has not been drawn yet, and paints it.
void DrawNow();
// True while something a person did with the widgets (a typed value, a click) waits to reach the
// model or its callback still runs: what it causes has not all happened yet.
bool InputPending();

}  // namespace tvx::qtview
