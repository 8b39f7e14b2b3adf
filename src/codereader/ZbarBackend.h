#pragma once

#include "DecoderBackend.h"

#include <memory>

// zbar's image scanner as the system configures it: default symbologies, scan density 3 on both
// axes, grey "Y800" images, and in video use zbar's own inter-image result cache.
class ZbarBackend : public DecoderBackend
{
public:
    explicit ZbarBackend(bool videoCache);
    ~ZbarBackend() override;

    Found scan(const uchar *y800, int width, int height, int stride) override;
    void resetCache() override;

private:
    Found scanPacked(const uchar *y800, int width, int height);

    struct Scanner;
    std::unique_ptr<Scanner> m_scanner;
    bool m_videoCache;
};
