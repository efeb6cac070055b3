// Elevation files read into a new terrain: any raster GDAL reads (band 1)
// and headerless .r16 (little-endian unsigned 16-bit, square) read here.
//
//   ImportTerrain  read, fill the voids (those enclosed by data; the ones
//                  around it are outside the data, and not drawn),
//                  resample onto the grid, normals,
//                  activation of the whole grid; nothing shared is touched
//
// The terrain spans kTerrainSpan units whatever the file: the raster's larger
// extent in metres spans the grid's N - 1 cells and the other side
// proportionally fewer, from row 0 and column 0 (file row 0, the north edge,
// is grid row 0); the samples beyond it take the lowest height, and the
// terrain's dataColumns and dataRows say where the data ends (nothing past
// it is drawn). Heights
// become units by the same scale (metres x kTerrainSpan / larger extent).
// A geographic raster's degrees become metres at its centre latitude (x:
// 111,320 m x cos(latitude), y: 110,574 m); so does a raster with no
// reference system whose coordinates can only be degrees (all within
// +-180, +-90, cells under a thousandth of a unit: an Esri grid without its
// .prj). Any other cell size is taken as metres.
//
// A raster without a geotransform (a plain PNG, .r16) has unit cells, and
// the full range of its sample type spans 0 .. kPlainHeightRange units; a
// PNG that HeightmapPng wrote carries its height range (kHeightRangeKey) and
// gets those heights back.
#pragma once

#include "terrain/Terrain.h"

#include <memory>
#include <string>
#include <vector>

const float kPlainHeightRange = 64.0f;

// The name GDAL is opened by at the first import: its soname (libgdal.so.32),
// which survives GDAL's patch updates.
extern const char* const kGdalLibrary;

// What an import found and what it took.
struct ImportReport {
    int width, height;       // the file's samples
    double lowest, highest;  // its lowest and highest valid values (before scaling)
    bool georeferenced;      // the file has a geotransform: values are metres
    long long voidsFilled;   // samples without a value, filled from their neighbours
    long long voidsOutside;  // samples without a value around the data (connected to the
                             // file's border): outside an irregular survey, not drawn
    int dataColumns, dataRows; // the grid samples the data covers, from row and column 0
    std::vector<std::string> sources; // the files read: one, or a mosaic's in their order
    // Processor seconds each part took.
    double readSeconds, fillSeconds, resampleSeconds, normalsSeconds, activateSeconds;
};

// Reads `path` into a new terrain of side n (one of kGridSizes; 0: the
// smallest at least the raster's larger side, at most 4097), heights times
// verticalScale, with normals, the whole grid activated and its datum (what
// heights and positions stand for: the data's values, latitude and longitude). On failure
// returns null and says why in `reason` (a phrase for the user, no full
// stop). GDAL's drivers are registered at the first call.
std::unique_ptr<Terrain> ImportTerrain(const std::string& path, int n, float verticalScale,
                                       ImportReport& report, std::string& reason);
// The same for `paths`: one file as above, or a mosaic of several files or
// of a folder's rasters (each placed by its georeference; the gaps between
// them voids, filled; where they overlap, the later file's samples; tiles
// in another coordinate system refused, cells of another size resampled to
// the first file's). A GDAL virtual raster (.vrt) is one file.
std::unique_ptr<Terrain> ImportTerrain(const std::vector<std::string>& paths, int n, float verticalScale,
                                       ImportReport& report, std::string& reason);
