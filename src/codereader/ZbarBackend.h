#pragma once

#include "DecoderBackend.h"

#include <memory>

// zbar's image scanner as the system configures it: default symbologies, scan density 3 on both
// axes, grey "Y800" images, and in video use zbar's own inter-image result cache. Still pictures
// may be scanned more densely (every line: slower, reads more).
class ZbarBackend : public DecoderBackend {
public:
    static constexpr int kCameraDensity = 3;

    explicit ZbarBackend(bool videoCache, int density = kCameraDensity);
    ~ZbarBackend() override;

    // What zbar's cache lets through: the reader's own reports.
    Found scan(const uchar* y800, int width, int height, int stride) override;
    void resetCache() override;

    // Every symbol zbar read in the frame, and for each whether its cache reports it now (always
    // true without the cache). A code held in view is read on every frame but reported once.
    struct Reads {
        Found found;
        QList<bool> reported;   // in the order of found.symbols
    };
    Reads read(const uchar* y800, int width, int height, int stride);

private:
    Reads readPacked(const uchar* y800, int width, int height);

    struct Scanner;
    std::unique_ptr<Scanner> m_scanner;
    bool m_videoCache;
};
