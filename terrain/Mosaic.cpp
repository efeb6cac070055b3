// Mosaics of elevation tiles through GDALBuildVRT (Mosaic.h).
#include "terrain/Mosaic.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Compares the last four characters without regard to case, so "TILE.R16" matches too; a name
// shorter than four characters never does.
bool IsR16(const std::string& name)
{
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".r16") == 0;
}

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// The folder's entries GDAL opens as rasters, sorted by name; sidecar
// files (.aux.xml, .prj, world files) are not rasters and drop out.
void FolderRasters(const GdalTools& gdal, const std::string& folder, std::vector<std::string>& files)
{
    // If the folder cannot be opened, nothing is appended, and MosaicFiles then reports the folder
    // as holding no raster.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    // Sorting by name fixes the mosaic order, and later files win where tiles overlap, so a tile
    // named later covers one named earlier.
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        struct stat st;
        // stat follows links, so a link to a regular file counts. A .r16 is left out because it
        // has no georeference to place it by.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || IsR16(name))
            continue;
        // Each candidate is opened only to learn whether GDAL reads it, then closed at once;
        // OpenTiles opens it again.
        GDALDatasetH dataset = gdal.GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr,
                                               nullptr);
        if (!dataset)
            continue;
        gdal.GDALClose(dataset);
        files.push_back(path);
    }
}

// The cell size of a geotransform differs from the first file's by more
// than rounding.
bool OtherCellSize(const double* gt, const double* first)
{
    // The tolerance is relative to the first file's cell, and signs are ignored, so a negative y
    // size in one file matches a positive one in another. With 30 against 30.00000001 the
    // difference is 1e-8, under 3e-8, and counts as the same size.
    return std::fabs(std::fabs(gt[1]) - std::fabs(first[1])) > 1e-9 * std::fabs(first[1]) ||
           std::fabs(std::fabs(gt[5]) - std::fabs(first[5])) > 1e-9 * std::fabs(first[5]);
}

// Every file opened and checked against the first; the datasets stay open
// for GDALBuildVRT. False with the reason naming the file.
bool OpenTiles(const GdalTools& gdal, const std::vector<std::string>& files, std::vector<GDALDatasetH>& tiles,
               double* firstGt, bool& otherCells, std::string& reason)
{
    // A dataset is pushed into tiles before it is checked, so on any failure the caller still
    // closes everything this opened.
    otherCells = false;
    OGRSpatialReferenceH firstSrs = nullptr;
    for (size_t i = 0; i < files.size(); i++) {
        GDALDatasetH dataset = gdal.GDALOpenEx(files[i].c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr,
                                               nullptr, nullptr);
        if (!dataset) {
            reason = Quoted(files[i]) + " is not a raster that GDAL reads";
            return false;
        }
        tiles.push_back(dataset);
        double gt[6];
        if (gdal.GDALGetGeoTransform(dataset, gt) != CE_None) {
            reason = Quoted(files[i]) + " has no georeference to place it by";
            return false;
        }
        if (gt[2] != 0.0 || gt[4] != 0.0 || !(gt[1] != 0.0) || !(gt[5] != 0.0)) {
            reason = Quoted(files[i]) + "'s grid is rotated or its cells have no size";
            return false;
        }
        OGRSpatialReferenceH srs = gdal.GDALGetSpatialRef(dataset);
        if (i == 0) {
            std::copy(gt, gt + 6, firstGt);
            firstSrs = srs;
            continue;
        }
        // Two files without a spatial reference count as the same, but one with a reference and
        // one without do not.
        const bool sameSrs = (!srs && !firstSrs) || (srs && firstSrs && gdal.OSRIsSame(srs, firstSrs));
        if (!sameSrs) {
            reason = Quoted(files[i]) + " is in another coordinate system than " + Quoted(files[0]) +
                     " (gdalwarp -t_srs can bring it into the first one's)";
            return false;
        }
        // Only the cell size is compared, never the origin, because tiles are meant to sit at
        // different places; the first file's geotransform stays the reference.
        otherCells = otherCells || OtherCellSize(gt, firstGt);
    }
    return true;
}

} // namespace

// Expands each word: a folder becomes its readable rasters and a file is kept as given, to be
// checked later by OpenTiles. The first failure stops the loop and leaves files partly filled.
bool MosaicFiles(const GdalTools& gdal, const std::vector<std::string>& words, std::vector<std::string>& files,
                 std::string& reason)
{
    files.clear();
    for (const std::string& word : words) {
        struct stat st;
        if (stat(word.c_str(), &st) != 0) {
            reason = Quoted(word) + ": " + strerror(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            const size_t before = files.size();
            FolderRasters(gdal, word, files);
            if (files.size() == before) {
                reason = "the folder " + Quoted(word) + " holds no raster that GDAL reads";
                return false;
            }
            continue;
        }
        if (IsR16(word)) {
            reason = Quoted(word) + " has no georeference to place it by (a .r16 is imported alone)";
            return false;
        }
        files.push_back(word);
    }
    return true;
}

GDALDatasetH OpenMosaic(const GdalTools& gdal, const std::vector<std::string>& files, std::string& reason)
{
    std::vector<GDALDatasetH> tiles;
    // firstGt is read only when otherCells is set, which takes at least two files.
    double firstGt[6] = {0, 0, 0, 0, 0, 0};
    bool otherCells = false;
    const bool checked = OpenTiles(gdal, files, tiles, firstGt, otherCells, reason);
    // GDALBuildVRT opens the files again by name, as it needs them.
    for (GDALDatasetH tile : tiles)
        gdal.GDALClose(tile);
    GDALDatasetH mosaic = nullptr;
    if (checked) {
        // Band 1 alone, and an alpha band saying where the tiles are: a gap
        // is a void to fill, whatever value the tiles' nodata would give it.
        GdalArguments args;
        args.words = {"-b", "1", "-addalpha"};
        if (otherCells) {
            char x[64], y[64];
            // %.17g prints the double so it reads back exactly; a cell of 30 prints as "30".
            snprintf(x, sizeof(x), "%.17g", std::fabs(firstGt[1]));
            snprintf(y, sizeof(y), "%.17g", std::fabs(firstGt[5]));
            // -tr gives every tile the first file's cell size, and bilinear resampling
            // interpolates the tiles whose cells differ.
            args.words.insert(args.words.end(), {"-tr", x, y, "-r", "bilinear"});
        }
        GdalArguments names;
        names.words = files;
        GDALBuildVRTOptions* options = gdal.GDALBuildVRTOptionsNew(args.Argv(), nullptr);
        // Clearing GDAL's last error here makes GdalMessage report this build's failure, not an
        // older one.
        gdal.CPLErrorReset();
        int usageError = 0;
        if (options)
            mosaic = gdal.GDALBuildVRT("", (int)files.size(), nullptr, names.Argv(), options, &usageError);
        if (options)
            gdal.GDALBuildVRTOptionsFree(options);
        // A null options object also ends here, leaving mosaic null with the reason set.
        if (!mosaic) {
            const std::string message = GdalMessage(gdal);
            reason = "GDAL could not make a mosaic of them" + (message.empty() ? "" : " (" + message + ")");
        }
    }
    return mosaic;
}
