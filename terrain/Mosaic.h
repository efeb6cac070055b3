// Several elevation files as one raster: GDAL's virtual mosaic of them,
// each placed by its georeference.
//
//   MosaicFiles  the words of terrain.import as files: a folder stands for
//                every raster GDAL opens in it, by name
//   OpenMosaic   the files checked (all readable, georeferenced, in the
//                first one's coordinate system) and joined by GDALBuildVRT
//
// Where tiles overlap, the later file's samples are taken (GDAL's rule for
// its mosaics); cells of another size are resampled to the first file's.
// Band 1 of the mosaic is the height, band 2 says which samples some tile
// covers (0: a gap between tiles).
#pragma once

#include "terrain/GdalTools.h"

#include <string>
#include <vector>

// False (with the reason, naming the file) when a word names nothing, a
// folder holds no raster, or a file is a .r16 (no georeference to place it by).
bool MosaicFiles(const GdalTools& gdal, const std::vector<std::string>& words, std::vector<std::string>& files,
                 std::string& reason);

// The mosaic of `files` (at least one), for the caller to close with
// GDALClose; null with the reason (naming the file or files) on failure.
GDALDatasetH OpenMosaic(const GdalTools& gdal, const std::vector<std::string>& files, std::string& reason);
