// Reading PNG files back in tests (libpng): the header fields and every
// sample, 16-bit samples as numbers.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

struct TestImage {
    int width = 0, height = 0, bitDepth = 0, colorType = -1;
    std::vector<unsigned> samples; // row by row, top row first
};

// False when the file is missing or not a complete PNG.
inline bool ReadPng(const std::string& name, TestImage& image)
{
    FILE* file = fopen(name.c_str(), "rb");
    if (!file)
        return false;
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(reader);
    std::vector<unsigned char> row;
    bool ok = false;
    if (!setjmp(png_jmpbuf(reader))) {
        png_init_io(reader, file);
        png_read_info(reader, info);
        image.width = (int)png_get_image_width(reader, info);
        image.height = (int)png_get_image_height(reader, info);
        image.bitDepth = png_get_bit_depth(reader, info);
        image.colorType = png_get_color_type(reader, info);
        row.resize(png_get_rowbytes(reader, info));
        const size_t perRow = row.size() / (image.bitDepth == 16 ? 2 : 1);
        image.samples.clear();
        image.samples.reserve(perRow * image.height);
        for (int r = 0; r < image.height; r++) {
            png_read_row(reader, row.data(), nullptr);
            for (size_t i = 0; i < perRow; i++)
                image.samples.push_back(image.bitDepth == 16 ? row[2 * i] << 8 | row[2 * i + 1] : row[i]);
        }
        png_read_end(reader, nullptr);
        ok = true;
    }
    png_destroy_read_struct(&reader, &info, nullptr);
    fclose(file);
    return ok;
}
