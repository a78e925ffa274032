#pragma once

class QWidget;

namespace dorvane {

// Shows `window` centred on `over` (on `over`'s screen when it is hidden or missing), then
// brings it to the front. A window already on screen is only brought to the front.
void showCentredOn(QWidget* window, const QWidget* over);

}  // namespace dorvane
