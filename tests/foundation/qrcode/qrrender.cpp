/*
 * Draws a module matrix, indexed [x][y], as a grayscale picture: white everywhere, each dark
 * module a black square of modulePixels pixels a side, set in from the edge by marginModules light
 * modules.
 */
#include "qrrender.h"

#include <algorithm>

namespace qrtest {

QImage renderSymbol(const QrModules &modules, int modulePixels, int marginModules)
{
    const int k = int(modules.size());
    // Version 1 with the defaults: (21 + 2 * 4) * 3 = 87 pixels a side.
    const int side = (k + 2 * marginModules) * modulePixels;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int x = 0; x < k; ++x) {
        for (int y = 0; y < k; ++y) {
            if (!modules[x][y])
                continue;
            for (int py = 0; py < modulePixels; ++py) {
                uchar *line = image.scanLine((marginModules + y) * modulePixels + py);
                std::fill_n(line + (marginModules + x) * modulePixels, modulePixels, uchar(0));
            }
        }
    }
    return image;
}

} // namespace qrtest
