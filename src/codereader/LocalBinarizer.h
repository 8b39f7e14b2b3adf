#pragma once

#include <cstdint>
#include <vector>

// Black and white from grey, pixel for pixel as ZXing-cpp's local-average ("hybrid") binarizer
// makes them, in a fraction of its time: the 8x8 block statistics and the thresholding run on
// vector instructions, and the statistics serve both polarities. ZXing then reads the result with
// its plain threshold (0 black, 255 white) instead of binarizing the frame again.
//
// Each block of 8x8 pixels gets a black point: the mean of its pixels, or, where it spans no more
// than 24 grey levels, half its darkest pixel unless the blocks above and to its left say darker;
// a pixel is black when it is no lighter than the mean black point of the 5x5 blocks around its
// own. The last row and column of blocks overlap the ones before when the size is not a multiple
// of 8. Pictures under 40 pixels either way are not for this binarizer (ZXing falls back to a
// global histogram there).
class LocalBinarizer {
public:
    static constexpr int kMinimumSize = 40;

    // Whether any block spans more than 24 grey levels, stopping at the first that does. Without
    // one every black point is a guess from plain ground (half a block's darkest grey, or its
    // neighbours'), which leaves no code for ZXing to find either way round; zbar, which follows
    // fainter edges, may still read such a picture. Pictures too small for blocks count as detailed.
    static bool hasDetail(const uint8_t* grey, int width, int height, int stride);

    // Reads the block statistics of `height` rows of `width` grey bytes, rows `stride` apart; the
    // bytes are read again by binarized(), so they must stay put until then.
    void measure(const uint8_t* grey, int width, int height, int stride);

    // The measured picture in black (0) and white (255), packed (stride == width); `inverted` as if
    // every grey level g had been 255 - g. Valid until the next call.
    const uint8_t* binarized(bool inverted);

private:
    const uint8_t* m_grey = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    int m_columns = 0;   // blocks across
    int m_rows = 0;      // blocks down
    std::vector<uint8_t> m_darkest;
    std::vector<uint8_t> m_lightest;
    std::vector<int> m_sums;
    std::vector<int> m_blackPoints;
    std::vector<uint8_t> m_out;
};
