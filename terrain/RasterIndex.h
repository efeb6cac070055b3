// Sample indices of a raster read from a file, row by row. They are 64-bit
// whatever the sides: a file may hold 2^31 samples or more, which 32-bit
// arithmetic would wrap.
#pragma once

#include <cstddef>

struct RasterShape {
    size_t width, height;
};

inline size_t SampleIndex(const RasterShape& shape, size_t row, size_t column)
{
    return row * shape.width + column;
}

// The samples around sample (row, column) (up to 8, fewer at an edge) into
// `out`, row by row; returns how many.
inline int Neighbours(const RasterShape& shape, size_t row, size_t column, size_t out[8])
{
    const size_t top = row > 0 ? row - 1 : row, bottom = row + 1 < shape.height ? row + 1 : row;
    const size_t left = column > 0 ? column - 1 : column, right = column + 1 < shape.width ? column + 1 : column;
    int count = 0;
    for (size_t r = top; r <= bottom; r++)
        for (size_t c = left; c <= right; c++)
            if (r != row || c != column)
                out[count++] = SampleIndex(shape, r, c);
    return count;
}

// The same around sample i.
inline int Neighbours(const RasterShape& shape, size_t i, size_t out[8])
{
    return Neighbours(shape, i / shape.width, i % shape.width, out);
}
