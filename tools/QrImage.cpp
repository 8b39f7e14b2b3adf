/*
 * Draws the QR symbol that qrencode builds from the bytes into an 8-bit grayscale image. The image
 * is filled white first, then each dark module is painted black as a moduleSize square, offset by
 * the quiet zone.
 */
#include "QrImage.h"

#include <qrencode.h>

#include <memory>

QImage qrImage(const QByteArray& data, int moduleSize, int quietZoneModules)
{
    if (data.isEmpty() || moduleSize <= 0 || quietZoneModules < 0)
        return QImage();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return QImage();

    // Side length in modules is the symbol width plus a quiet zone on each side; e.g. width 21
    // with a zone of 4 gives 29 modules, which is 232 pixels at module size 8.
    const int modules = code->width + 2 * quietZoneModules;
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each byte tells whether the module is dark.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            const int left = (x + quietZoneModules) * moduleSize;
            const int top = (y + quietZoneModules) * moduleSize;
            for (int row = top; row < top + moduleSize; ++row)
                memset(image.scanLine(row) + left, 0, size_t(moduleSize));
        }
    }
    return image;
}
