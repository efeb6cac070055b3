// An image draped over an imported terrain: any georeferenced raster GDAL
// reads (RGB, RGBA, grey, one band with a colour table), warped into the
// terrain's reference system over the samples its data covers.
//
//   ReadDrape  the file as RGBA texels over the terrain's data, and which
//              of the terrain's samples it covers
//
// The texels span the data's samples each a texel's width around its own
// centre: column c of the data is texels c * f .. (c + 1) * f (f texels a
// sample, 1 or more when the image is finer, fewer only where the largest
// texture is smaller than the terrain). Texels the image does not cover
// take the palette's colour of the nearest sample (FillUncovered), so the
// texture alone colours the terrain and the lit white vertices shade it.
//
//   FillUncovered  those texels from the terrain's tint (after every change
//                  of the palette or the heights)
#pragma once

#include "terrain/Terrain.h"

#include <string>
#include <vector>

// Zeroed bytes in pages of their own (mmap), back to the system when
// released: a texture's worth of passing texels would otherwise stay in the
// viewer's heap (KeepFrameMemory keeps freed memory) beside the texture.
class PageBytes {
public:
    PageBytes() = default;
    PageBytes(const PageBytes&) = delete;
    PageBytes& operator=(const PageBytes&) = delete;
    PageBytes& operator=(PageBytes&& other) noexcept;
    ~PageBytes() { Release(); }
    bool Allocate(size_t bytes); // false: no memory (and nothing held)
    void Release();
    unsigned char* data() { return bytes; }
    const unsigned char* data() const { return bytes; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    unsigned char& operator[](size_t i) { return bytes[i]; }
    const unsigned char& operator[](size_t i) const { return bytes[i]; }

private:
    unsigned char* bytes = nullptr;
    size_t count = 0;
};

struct DrapeImage {
    int width = 0, height = 0;          // texels
    PageBytes rgba;                     // width * height * 4, row 0 at the north (z = 0) edge
    // Texture coordinates from the terrain's x and z (units):
    // s = x * sScale + sOffset, t = z * tScale + tOffset.
    float sScale = 0, sOffset = 0, tScale = 0, tOffset = 0;
    double texelsPerSample = 1.0;       // f above
    std::vector<bool> texelCovered;     // per texel (row * width + column): the image lies there
    long long coveredSamples = 0;       // of the data's samples, by the texels at their centres
    bool warped = false;                // the image was in another reference system
};

// Reads `path` over `terrain` (imported, georeferenced) into `image`, at
// most maxSide texels a side. False with the reason (a phrase for the user,
// no full stop) when the file cannot be read, has no georeference, or
// covers none of the terrain's data.
bool ReadDrape(const std::string& path, const Terrain& terrain, int maxSide, DrapeImage& image,
               std::string& reason);

// The texels of `rgba` (width x height, f texels a sample) that texelCovered
// leaves out get the tint's colour (terrain.tint, prepared for
// ColorMode::Drape) of the sample nearest their centre.
void FillUncovered(const Terrain& terrain, int width, int height, double texelsPerSample,
                   const std::vector<bool>& texelCovered, unsigned char* rgba);
