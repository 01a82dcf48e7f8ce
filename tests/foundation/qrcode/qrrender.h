#pragma once
// A symbol as a picture for a reader such as zbarimg; apart from qrtestsupport.h because it
// needs Qt's images, which the encoder's own tests do without.

#include "foundation/util/qrcode/qrcode.h"

#include <QImage>

namespace qrtest {

// The symbol drawn with a light margin.
QImage renderSymbol(const QrModules &modules, int modulePixels = 3, int marginModules = 4);

} // namespace qrtest
