#pragma once

#include "DecodedSymbol.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPolygon>
#include <QString>

#include <memory>
#include <optional>

// Turns 8-bit grey ("Y800") frames into decoded symbols with zbar's image scanner: default
// symbologies, scan density 3 on both axes. In Video mode the inter-image cache is on, so a code
// is reported once it is confirmed and not again while it stays in view; Still mode reports
// every symbol of every image.
//
// Not thread-safe: one instance is used by one thread at a time (the decode worker owns its own).
class FrameDecoder
{
public:
    enum class Mode { Video, Still };

    explicit FrameDecoder(Mode mode);
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder &) = delete;
    FrameDecoder &operator=(const FrameDecoder &) = delete;

    Mode mode() const { return m_mode; }

    // The caller's buffer is scanned in place when stride == width, otherwise packed once.
    // A frame whose size and stride do not fit the buffer yields no symbols.
    QList<DecodedSymbol> decode(const uchar *y800, int width, int height, int stride);
    QList<DecodedSymbol> decode(const QByteArray &y800, int width, int height, int stride);
    // Format_Grayscale8 is scanned as it is; other formats are converted to grey first.
    QList<DecodedSymbol> decode(const QImage &image);

    // Where each symbol of the last decode() lies in the frame (pixel corners as zbar found
    // them), in the order of the symbols returned.
    const QList<QPolygon> &lastOutlines() const { return m_outlines; }

    // Forgets the codes seen so far (Video mode), e.g. when the reader starts again.
    void resetCache();

    // Loads a PNG or JPEG file and decodes it as a still image; absent when the file cannot be read.
    static std::optional<QList<DecodedSymbol>> decodeImageFile(const QString &path);
    // Loads an image file as it is shown: transparent parts laid on white (they would turn black
    // in grey). Null when the file cannot be read.
    static QImage loadImageFile(const QString &path);

private:
    QList<DecodedSymbol> scanPacked(const uchar *y800, int width, int height);

    Mode m_mode;
    struct Scanner;
    std::unique_ptr<Scanner> m_scanner;
    QList<QPolygon> m_outlines;
};
