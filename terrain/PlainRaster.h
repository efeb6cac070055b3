// Elevation files read without GDAL, for a build that has none (the
// browser's): the formats a user of the page most likely holds, read as
// GDAL's drivers give them.
//
//   .hgt      SRTM tile: big-endian 16-bit, a square of 1201 or 3601 (or any
//             side), -32768 a void; the tile's name (N44W072) places it
//   .hgt.zip  the same tile alone in a zip archive (stored or deflated)
//   .asc      Esri ASCII grid: ncols, nrows, xllcorner/xllcenter,
//             yllcorner/yllcenter, cellsize, optional NODATA_value
//   .png      greyscale (8 or 16 bits; the first channel of colour), with
//             the height range HeightmapPng writes when it is there
//
// Used only where GDAL is absent (terrain/Import.cpp); the desktop reads all
// of these through GDAL.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct PlainRaster {
    int width = 0, height = 0;
    std::vector<float> value;         // width * height, row by row, row 0 the north edge
    std::vector<unsigned char> valid; // 1: a value, 0: a void
    bool georeferenced = false;       // geoTransform holds (GDAL's order)
    double geoTransform[6] = {0, 1, 0, 0, 0, 1};
    bool geographic = false;          // known to be degrees (an .hgt)
    bool hasHeightRange = false;      // a PNG HeightmapPng wrote: 0 .. 65535 is low .. high
    double low = 0.0, high = 0.0;
    double fullRangeHigh = 0.0;       // a plain PNG: its samples' full range, 0 .. this
};

// Reads `path` by its name's ending. `fits(width, height)` is asked before
// the samples are allocated. False with a reason (a phrase for the user, no
// full stop) when the file is not one of these or is damaged.
bool ReadPlainRaster(const std::string& path, const std::function<bool(int, int)>& fits,
                     PlainRaster& raster, std::string& reason);
