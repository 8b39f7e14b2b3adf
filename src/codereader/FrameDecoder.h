#pragma once

#include "DecodedSymbol.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPolygon>
#include <QString>

#include <memory>
#include <optional>

class DecoderBackend;

// Turns 8-bit grey ("Y800") frames into decoded symbols, with one of three backends: zbar's image
// scanner (default symbologies, scan density 3 on both axes), ZXing-cpp (QR codes only, faster,
// reads harder frames), or both at once ("auto", the default: every code either reads, see
// AutoBackend). In Video mode a code is reported once, on the frame that first reads it, and not
// again while it stays in view (zbar's inter-image cache, or the same rule applied to ZXing's
// reads and to the union of both); Still mode reports every symbol of every image.
//
// Not thread-safe: one instance is used by one thread at a time (the decode worker owns its own).
class FrameDecoder {
public:
    enum class Mode { Video, Still };
    enum class Backend { Zbar, Zxing, Auto };

    // The backend of decoders made without naming one: every reader, worker and image-file read
    // of the process. Auto unless set; any thread (decoders made afterwards follow it).
    static void setDefaultBackend(Backend backend);
    static Backend defaultBackend();
    // "auto", "zbar" or "zxing", as the command-line options spell them; absent for any other name.
    static std::optional<Backend> backendNamed(const QString& name);
    static QString backendName(Backend backend);

    explicit FrameDecoder(Mode mode, Backend backend = defaultBackend());
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    Mode mode() const { return m_mode; }
    Backend backend() const { return m_backend; }

    // The caller's buffer is scanned in place when stride == width, otherwise packed once.
    // A frame whose size and stride do not fit the buffer yields no symbols.
    QList<DecodedSymbol> decode(const uchar* y800, int width, int height, int stride);
    QList<DecodedSymbol> decode(const QByteArray& y800, int width, int height, int stride);
    // Format_Grayscale8 is scanned as it is; other formats are converted to grey first.
    QList<DecodedSymbol> decode(const QImage& image);

    // Where each symbol of the last decode() lies in the frame (pixel corners as the backend
    // found them), in the order of the symbols returned.
    const QList<QPolygon>& lastOutlines() const { return m_outlines; }

    // Forgets the codes seen so far (Video mode), e.g. when the reader starts again.
    void resetCache();

    // Loads a PNG or JPEG file and decodes it as a still image; absent when the file cannot be read.
    static std::optional<QList<DecodedSymbol>> decodeImageFile(const QString& path, Backend backend = defaultBackend());
    // Loads an image file as it is shown: transparent parts laid on white (they would turn black
    // in grey). Null when the file cannot be read.
    static QImage loadImageFile(const QString& path);

private:
    Mode m_mode;
    Backend m_backend;
    std::unique_ptr<DecoderBackend> m_decoder;
    QList<QPolygon> m_outlines;
};
