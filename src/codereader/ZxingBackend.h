#pragma once

#include "DecoderBackend.h"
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
class ZxingBackend : public DecoderBackend {
public:
    explicit ZxingBackend(bool videoCache);

    Found scan(const uchar* y800, int width, int height, int stride) override;
    void resetCache() override { m_cache.clear(); }

private:
    std::vector<ZXing::Result> readBarcodes(const ZXing::ImageView& image);

    bool m_videoCache;
    SymbolCache m_cache;
    QElapsedTimer m_clock;
    // The downscaled layers' pixels, kept from frame to frame (a 1280x720 frame has one).
    std::vector<std::vector<uint8_t>> m_layers;
};
