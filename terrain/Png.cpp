// EncodePng: libpng writing through a callback that appends to a string, so
// the caller decides how the bytes reach a file.
#include "terrain/Png.h"

#include <png.h>

static void AppendToString(png_structp writer, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(writer))->append((const char*)data, length);
}

static void NoFlush(png_structp) {}

// Kept apart from EncodePng: nothing with a destructor may live in the frame
// that libpng's error handler longjmps out of.
static bool WriteRows(png_structp writer, png_infop info, const unsigned char* pixels, int width,
                      int height, int channels, int bitDepth, bool bottomUp, png_text* text)
{
    if (setjmp(png_jmpbuf(writer)))
        return false;
    png_set_IHDR(writer, info, (png_uint_32)width, (png_uint_32)height, bitDepth,
                 channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (text)
        png_set_text(writer, info, text, 1);
    png_write_info(writer, info);
    const unsigned short one = 1;
    if (bitDepth == 16 && *(const unsigned char*)&one == 1)
        png_set_swap(writer); // PNG stores 16-bit samples big-endian
    const size_t rowBytes = (size_t)width * channels * (bitDepth / 8);
    for (int i = 0; i < height; i++) {
        const int row = bottomUp ? height - 1 - i : i;
        png_write_row(writer, (png_const_bytep)(pixels + row * rowBytes));
    }
    png_write_end(writer, nullptr);
    return true;
}

bool EncodePng(const void* pixels, int width, int height, int channels, int bitDepth,
               bool bottomUp, std::string& png, const char* textKey, const char* textValue)
{
    png_text text = {};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>(textKey);
    text.text = const_cast<char*>(textValue);
    png.clear();
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer)
        return false;
    png_infop info = png_create_info_struct(writer);
    bool ok = info != nullptr;
    if (ok) {
        png_set_write_fn(writer, &png, AppendToString, NoFlush);
        ok = WriteRows(writer, info, (const unsigned char*)pixels, width, height, channels,
                       bitDepth, bottomUp, textKey ? &text : nullptr);
    }
    png_destroy_write_struct(&writer, info ? &info : nullptr);
    return ok;
}
