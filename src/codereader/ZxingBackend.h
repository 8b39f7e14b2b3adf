#pragma once

#include "DecoderBackend.h"
#include "LocalBinarizer.h"
#include "SymbolCache.h"

#include <QElapsedTimer>

#include <cstdint>
#include <vector>

namespace ZXing {
class ImageView;
class Result;
}   // namespace ZXing

// ZXing-cpp, QR codes only: several times faster than zbar on noisy camera frames, and it reads
// small, faint or turned codes that zbar misses. In video use its reads go through a SymbolCache,
// so it reports exactly when zbar's cache would.
//
// It reads what ZXing::ReadBarcodes reads with the library's defaults (the frame, then a layer a
// third the size each way while the longer side exceeds 500 pixels), but makes the black and white
// of each layer (LocalBinarizer) and the smaller layers itself, the same pixels in less than half
// the library's time; the library then only looks for codes.
class ZxingBackend : public DecoderBackend {
public:
    explicit ZxingBackend(bool videoCache);

    Found scan(const uchar* y800, int width, int height, int stride) override;
    // As scan() on the frame with every grey level g turned to 255 - g (light codes on dark), without
    // making that frame.
    Found scanInverse(const uchar* y800, int width, int height, int stride);
    void resetCache() override { m_cache.clear(); }

private:
    Found read(const uchar* y800, int width, int height, int stride, bool inverted);
    std::vector<ZXing::Result> readBarcodes(const ZXing::ImageView& image, bool inverted);
    std::vector<ZXing::Result> readLayer(const ZXing::ImageView& layer, bool inverted);

    bool m_videoCache;
    SymbolCache m_cache;
    QElapsedTimer m_clock;
    // The downscaled layers' pixels, kept from frame to frame (a 1280x720 frame has one).
    std::vector<std::vector<uint8_t>> m_layers;
    LocalBinarizer m_binarizer;
    std::vector<uint8_t> m_turned;   // a layer too small for m_binarizer, turned over
};
