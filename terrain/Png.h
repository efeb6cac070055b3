// PNG encoding into memory (libpng), for the heightmap export and screenshots.
#pragma once

#include <string>

// Encodes width x height pixels of `channels` samples each (1: grey, 3: RGB)
// at bitDepth 8 (unsigned char samples) or 16 (uint16_t samples in the
// machine's byte order), rows packed without padding. Rows are taken top
// first, or bottom first when bottomUp (as glReadPixels returns them); the
// image always has its top row first. With textKey, the image carries a
// text chunk textKey = textValue. Returns false if libpng failed; `png`
// then holds nothing useful.
bool EncodePng(const void* pixels, int width, int height, int channels, int bitDepth,
               bool bottomUp, std::string& png, const char* textKey = nullptr,
               const char* textValue = nullptr);
