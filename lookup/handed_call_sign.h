#pragma once

#include <QString>

// A call sign handed from the window that shows it to a window about to open with it, as the main
// window hands its call sign to a log book it opens, so neither window needs to know the other. The
// window that opens takes it, and the hand-over is empty again.
namespace handedCallSign {

void hand(const QString &callSign);
[[nodiscard]] QString take();

} // namespace handedCallSign
