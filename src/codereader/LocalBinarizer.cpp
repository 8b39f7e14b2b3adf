/*
 * Turns a grey picture into black and white in two steps. measure() keeps each 8x8 block's darkest
 * and lightest grey and its sum. binarized() turns those figures into a black point per block and
 * thresholds every pixel against the mean of the 5x5 black points around its block. Because the
 * figures are kept, both polarities can be drawn without measuring again. hasDetail() is a
 * separate early-out pass over the same blocks.
 */
#include "LocalBinarizer.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kBlock = 8;
// Compared with lightest minus darkest: a block from 100 to 124 is plain, one from 100 to 125 is
// not.
constexpr int kPlainRange = 24;   // a block spanning no more is taken for plain ground

// The darkest and lightest grey and the sum of the 8x8 block at `top`.
struct Block {
    int darkest;
    int lightest;
    int sum;
};

// Reads exactly eight bytes from each of eight rows starting at `top`, so callers must place the
// block wholly inside the picture; the sum is at most 64 * 255 = 16320.
Block blockAt(const uint8_t* top, int stride)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top));
    __m128i high = low;
    // Summing absolute differences against zero adds the eight loaded bytes into the low 64-bit
    // lane; the high lane only sums zeros, so the low 32 bits read at the end hold the total.
    __m128i sum = _mm_sad_epu8(low, zero);
    for (int y = 1; y < kBlock; ++y) {
        const __m128i line = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + size_t(y) * size_t(stride)));
        low = _mm_min_epu8(low, line);
        high = _mm_max_epu8(high, line);
        sum = _mm_add_epi64(sum, _mm_sad_epu8(line, zero));
    }
    // Fold the eight columns onto the first byte.
    low = _mm_min_epu8(low, _mm_srli_epi64(low, 8));
    high = _mm_max_epu8(high, _mm_srli_epi64(high, 8));
    low = _mm_min_epu8(low, _mm_srli_epi64(low, 16));
    high = _mm_max_epu8(high, _mm_srli_epi64(high, 16));
    low = _mm_min_epu8(low, _mm_srli_epi64(low, 32));
    high = _mm_max_epu8(high, _mm_srli_epi64(high, 32));
    return {_mm_cvtsi128_si32(low) & 0xff, _mm_cvtsi128_si32(high) & 0xff, _mm_cvtsi128_si32(sum)};
#else
    Block block{255, 0, 0};
    for (int y = 0; y < kBlock; ++y) {
        for (int x = 0; x < kBlock; ++x) {
            const int pixel = top[size_t(y) * size_t(stride) + size_t(x)];
            block.darkest = std::min(block.darkest, pixel);
            block.lightest = std::max(block.lightest, pixel);
            block.sum += pixel;
        }
    }
    return block;
#endif
}

}   // namespace

bool LocalBinarizer::hasDetail(const uint8_t* grey, int width, int height, int stride)
{
    if (width < kMinimumSize || height < kMinimumSize)
        return true;
    for (int top = 0; top < height; top += kBlock) {
        // The last band and block are pulled back to start 8 pixels before the edge, so no block
        // reaches past the picture.
        const uint8_t* band = grey + size_t(std::min(top, height - kBlock)) * size_t(stride);
        for (int left = 0; left < width; left += kBlock) {
            const Block block = blockAt(band + std::min(left, width - kBlock), stride);
            if (block.lightest - block.darkest > kPlainRange)
                return true;
        }
    }
    return false;
}

void LocalBinarizer::measure(const uint8_t* grey, int width, int height, int stride)
{
    m_grey = grey;
    m_width = width;
    m_height = height;
    m_stride = stride;
    // Rounded up: a width of 100 gives 13 columns, the thirteenth starting at pixel 92 (not 96)
    // and overlapping the one at 88.
    m_columns = (width + kBlock - 1) / kBlock;
    m_rows = (height + kBlock - 1) / kBlock;
    const size_t blocks = size_t(m_columns) * size_t(m_rows);
    m_darkest.resize(blocks);
    m_lightest.resize(blocks);
    m_sums.resize(blocks);

    for (int row = 0; row < m_rows; ++row) {
        const uint8_t* band = grey + size_t(std::min(row * kBlock, height - kBlock)) * size_t(stride);
        for (int column = 0; column < m_columns; ++column) {
            const uint8_t* top = band + std::min(column * kBlock, width - kBlock);
            const size_t index = size_t(row) * size_t(m_columns) + size_t(column);
            const Block block = blockAt(top, stride);
            m_darkest[index] = uint8_t(block.darkest);
            m_lightest[index] = uint8_t(block.lightest);
            m_sums[index] = block.sum;
        }
    }
}

const uint8_t* LocalBinarizer::binarized(bool inverted)
{
    const size_t blocks = size_t(m_columns) * size_t(m_rows);
    m_blackPoints.resize(blocks);
    auto point
        = [&](int column, int row) -> int& { return m_blackPoints[size_t(row) * size_t(m_columns) + size_t(column)]; };

    // Each block's black point, in reading order: a plain block looks at the ones above and left.
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            const size_t block = size_t(row) * size_t(m_columns) + size_t(column);
            // Turning each grey g into 255 - g makes the darkest 255 minus the lightest, and the
            // sum 64 * 255 minus the sum.
            const int darkest = inverted ? 255 - m_lightest[block] : m_darkest[block];
            const int lightest = inverted ? 255 - m_darkest[block] : m_lightest[block];
            const int sum = inverted ? kBlock * kBlock * 255 - m_sums[block] : m_sums[block];
            int average = sum / (kBlock * kBlock);
            if (lightest - darkest <= kPlainRange) {
                // Half the darkest grey, so a plain block whose darkest pixel is 200 gets 100.
                // Reading order has already set the blocks above, left and above-left. Their mean,
                // with the left one counted twice, replaces that when the block's darkest grey
                // lies below it.
                average = darkest / 2;
                if (row > 0 && column > 0) {
                    const int neighbours
                        = (point(column, row - 1) + 2 * point(column - 1, row) + point(column - 1, row - 1)) / 4;
                    if (darkest < neighbours)
                        average = neighbours;
                }
            }
            point(column, row) = average;
        }
    }

    m_out.resize(size_t(m_width) * size_t(m_height));
    for (int row = 0; row < m_rows; ++row) {
        const int y0 = std::min(row * kBlock, m_height - kBlock);
        // The 5x5 window is shifted inward at the edges rather than cut short, so block row 0 uses
        // rows 0 to 4; this needs at least five block rows and columns, which the 40-pixel minimum
        // gives.
        const int top = std::clamp(row, 2, m_rows - 3);
        for (int column = 0; column < m_columns; ++column) {
            const int x0 = std::min(column * kBlock, m_width - kBlock);
            const int left = std::clamp(column, 2, m_columns - 3);
            int sum = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx)
                    sum += point(left + dx, top + dy);
            }
            const int threshold = sum / 25;
            // Black where the grey is no lighter than the threshold; turned over, where 255 - grey
            // is, that is where the grey is no darker than 255 - threshold.
            const uint8_t* in = m_grey + size_t(y0) * size_t(m_stride) + size_t(x0);
            // Overlapping edge blocks are written in ascending order, so pixels shared by the last
            // two blocks keep the last block's threshold.
            uint8_t* out = m_out.data() + size_t(y0) * size_t(m_width) + size_t(x0);
#if defined(__SSE2__)
            const __m128i bound = _mm_set1_epi8(char(inverted ? 255 - threshold : threshold));
            for (int y = 0; y < kBlock; ++y) {
                const __m128i grey
                    = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + size_t(y) * size_t(m_stride)));
                // min(grey, bound) equals grey exactly when grey <= bound, giving an all-ones mask
                // for black; with max it means grey >= 255 - threshold. andnot then stores 0 for
                // black and 255 for white.
                const __m128i black = inverted ? _mm_cmpeq_epi8(_mm_max_epu8(grey, bound), grey)
                                               : _mm_cmpeq_epi8(_mm_min_epu8(grey, bound), grey);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(y) * size_t(m_width)),
                                 _mm_andnot_si128(black, _mm_set1_epi8(char(255))));
            }
#else
            for (int y = 0; y < kBlock; ++y) {
                for (int x = 0; x < kBlock; ++x) {
                    const int grey = in[size_t(y) * size_t(m_stride) + size_t(x)];
                    const bool black = inverted ? 255 - grey <= threshold : grey <= threshold;
                    out[size_t(y) * size_t(m_width) + size_t(x)] = black ? 0 : 255;
                }
            }
#endif
        }
    }
    return m_out.data();
}
