#pragma once
// A customer's code as a picture file, and the scan screen reading it the way Ctrl+O or a dropped
// file does. For the screen tests that link korvane_qrimage.

#include "DataCrypto.h"
#include "TwoDimensionalViewController.h"
#include "tools/QrImage.h"

#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>

namespace shelltest {

// Writes the QR code of the enciphered payload to a new PNG in `folder`; returns its path.
inline QString writeCodePicture(const QTemporaryDir& folder, const QString& payload)
{
    static int counter = 0;
    const QString path = folder.filePath(QStringLiteral("code-%1.png").arg(++counter));
    qrImage(DataCrypto::encipherCode(payload).toUtf8(), 6).save(path);
    return path;
}

// Has the scan screen read the picture at `path`; true once it has.
inline bool readCodePicture(TwoDimensionalViewController* scan, const QString& path)
{
    QSignalSpy read(scan, &TwoDimensionalViewController::imageFileRead);
    scan->readImageFile(path);
    return read.wait(5000) || !read.isEmpty();
}

}   // namespace shelltest
