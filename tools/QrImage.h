#pragma once

#include <QByteArray>
#include <QImage>

// Renders bytes as a QR code (byte mode, error correction M): black modules on white, with a
// quiet zone and square modules large enough for a camera or zbar to read reliably.
// A null image when the data does not fit in a QR code.
QImage qrImage(const QByteArray& data, int moduleSize = 8, int quietZoneModules = 4);
