#pragma once
// Bilinear scaling of one 8-bit picture plane (luma or one chroma plane) into
// a tile-sized plane: each tile sample is the weighted mean of the two-by-two
// source samples around its centre, weights in 1/64. The live view scales
// every picture of every channel, so the work is laid out for vector code:
// groups of eight tile samples are gathered from the two source lines by byte
// shuffles. Where the processor lacks the shuffles, or a group reaches too far
// (a tile under about a quarter of the source width, or the columns at its
// right edge), plain code gives the same result.
#include <cstdint>
#include <vector>

class CPlaneScaler {
public:
    // srcW x srcH samples at `src` (lines srcStride bytes apart) into dstW x dstH
    // at `dst` (dstStride apart). Writes dst's samples and nothing beside them.
    void Scale(const std::uint8_t* src, int srcStride, int srcW, int srcH, std::uint8_t* dst, int dstStride,
               int dstW, int dstH);

    // The same with the plain code alone (tests compare the two).
    void ScalePlain(const std::uint8_t* src, int srcStride, int srcW, int srcH, std::uint8_t* dst, int dstStride,
                    int dstW, int dstH);

private:
    void Prepare(int srcW, int dstW);
    void Run(const std::uint8_t* src, int srcStride, int srcW, int srcH, std::uint8_t* dst, int dstStride, int dstW,
             int dstH, bool vector);

    int m_srcW = 0, m_dstW = 0;
    // Per tile column: its two source columns and the right one's weight.
    std::vector<std::int32_t> m_left, m_right;
    std::vector<std::uint8_t> m_weight;
    // Per group of eight tile columns the vector code takes (the leading
    // m_groups): the first source column each half reads from, and 48 bytes
    // of table: the two halves' shuffles, then the columns' weight pairs.
    std::vector<std::int32_t> m_groupBase;
    std::vector<std::uint8_t> m_groupTable;
    int m_groups = 0;
};

// Whether this processor runs the vector code.
bool PlaneScalerHasVectorCode();
