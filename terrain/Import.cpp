// Elevation files into a new terrain.
//
//   ReadR16, ReadWithGdal  the file into a Raster: values, which are valid,
//                          and how big a cell is (north-up, west to east;
//                          rotated grids refused)
//   MarkOutside            the voids connected to the raster's border: outside
//                          an irregular survey, not holes in it
//   FillVoids              every void from its nearest valid samples
//   Resample               the raster onto the grid: bilinear, or the mean of
//                          the covered samples when reducing by more than 2
//   ImportTerrain          the steps in turn, each size checked against
//                          memory before it is allocated
#include "terrain/Import.h"

#include "terrain/Export.h"
#include "terrain/RasterIndex.h"

#ifndef TERRAINVIEW_NO_GDAL
#include "terrain/GdalTools.h"
#include "terrain/Mosaic.h"

#include <gdal.h>
#include <ogr_srs_api.h>
#include <cpl_error.h>

#include <dlfcn.h>
#else
#include "terrain/PlainRaster.h"
#endif

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#ifndef TERRAINVIEW_NO_GDAL
const char* const kGdalLibrary = TERRAINVIEW_GDAL_LIBRARY;
#else
const char* const kGdalLibrary = "";
#endif

namespace {

#ifndef TERRAINVIEW_NO_GDAL
// GDAL is opened at the first import rather than linked: its hundred-odd
// libraries and their initialisers would add about 100 ms to every start-up
// of a viewer that may never import a file. The headers give the types.
#define TERRAINVIEW_GDAL_FUNCTIONS(X) \
    X(CPLErrorReset) \
    X(CPLGetLastErrorMsg) \
    X(CPLPopErrorHandler) \
    X(CPLPushErrorHandler) \
    X(GDALAllRegister) \
    X(GDALClose) \
    X(GDALGetGeoTransform) \
    X(GDALGetMetadataItem) \
    X(GDALGetRasterBand) \
    X(GDALGetRasterCount) \
    X(GDALGetRasterDataType) \
    X(GDALGetRasterNoDataValue) \
    X(GDALGetRasterOffset) \
    X(GDALGetRasterScale) \
    X(GDALGetRasterXSize) \
    X(GDALGetRasterYSize) \
    X(GDALGetSpatialRef) \
    X(GDALOpenEx) \
    X(GDALRasterIO) \
    X(OSRIsGeographic) \
    X(CPLQuietErrorHandler)

struct GdalLibrary {
#define TERRAINVIEW_GDAL_POINTER(name) decltype(&::name) name = nullptr;
    TERRAINVIEW_GDAL_FUNCTIONS(TERRAINVIEW_GDAL_POINTER)
#undef TERRAINVIEW_GDAL_POINTER
};

GdalLibrary gdal;

// Loads GDAL and registers its drivers, once; false when it cannot be loaded.
bool LoadGdal()
{
    static bool loaded = [] {
        // The soname through the linker's search path, then in the folder
        // the build found it in (a prefix outside that path).
        void* library = dlopen(kGdalLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            library = dlopen(TERRAINVIEW_GDAL_DIR "/" TERRAINVIEW_GDAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            library = dlopen("libgdal.so", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        bool all = true;
#define TERRAINVIEW_GDAL_RESOLVE(name) \
        gdal.name = (decltype(gdal.name))dlsym(library, #name); \
        all = all && gdal.name;
        TERRAINVIEW_GDAL_FUNCTIONS(TERRAINVIEW_GDAL_RESOLVE)
#undef TERRAINVIEW_GDAL_RESOLVE
        if (all)
            gdal.GDALAllRegister();
        return all;
    }();
    return loaded;
}
#endif // TERRAINVIEW_NO_GDAL

// A raster as read: row 0 is the north edge.
struct Raster {
    int width = 0, height = 0;
    std::vector<float> value;           // width * height, row by row
    std::vector<unsigned char> valid;   // 1: a value, 0: a void, 4: a gap between a mosaic's tiles
    std::vector<unsigned char> outside; // 1: a void connected to the border; empty: none is
    bool georeferenced = false;
    double cellX = 1.0, cellY = 1.0;    // metres (or units when not georeferenced)
    bool geographic = false;            // the geotransform is in degrees
    double geoTransform[6] = {0, 1, 0, 0, 0, 1};
    // Without a geotransform: value v becomes (v - plainLow) * plainScale units.
    // plainScale 0: the values are metres like any other.
    double plainLow = 0.0, plainScale = 0.0;
    std::string crs; // the reference system's WKT; "" when the file names none
};

// Processor time of this thread (page faults included): on a shared machine
// the wall clock measures the other programs as much as this one.
double CpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

bool EndsWith(const std::string& name, const char* extension)
{
    const size_t length = strlen(extension);
    return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}

// Room for the raster as read and filled, and the terrain it becomes.
bool RasterFits(long long width, long long height, int n)
{
    // A header may claim sides whose product of bytes wraps past 2^64 (a
    // few bytes of VRT do): checked before the sum is trusted.
    unsigned long long samples, bytes;
    if (__builtin_mul_overflow((unsigned long long)width, (unsigned long long)height, &samples) ||
        __builtin_mul_overflow(samples, (unsigned long long)(sizeof(float) + 2 + sizeof(size_t)), &bytes) ||
        __builtin_add_overflow(bytes, TerrainBytes(n), &bytes))
        return false;
    return MemoryAllows(bytes);
}

int ChosenSize(int n, int width, int height)
{
    if (n != 0)
        return n;
    const int larger = std::max(width, height);
    for (int size : kGridSizes)
        if (size >= larger)
            return size;
    return kGridSizes[sizeof(kGridSizes) / sizeof(kGridSizes[0]) - 1];
}

// Larger than any heightmap an engine writes (16384 cells a side); the
// memory check alone would admit sides whose square overflows an int.
const int kLargestR16Side = 16385;

bool ReadR16(const std::string& path, int n, Raster& raster, std::string& reason)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        reason = strerror(errno);
        return false;
    }
    const long long bytes = (long long)st.st_size;
    const long long side = (long long)std::llround(std::sqrt((double)bytes / 2.0));
    if (bytes % 2 != 0 || side * side * 2 != bytes || side < 2) {
        char text[160];
        snprintf(text, sizeof(text), "a length of %lld bytes is not a square of 16-bit samples", bytes);
        reason = text;
        return false;
    }
    if (side > kLargestR16Side) {
        char text[160];
        snprintf(text, sizeof(text), "its side of %lld samples is more than a .r16 may have (%d)", side,
                 kLargestR16Side);
        reason = text;
        return false;
    }
    if (!RasterFits(side, side, ChosenSize(n, (int)side, (int)side))) {
        reason = "its samples need more memory than there is";
        return false;
    }
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        reason = strerror(errno);
        return false;
    }
    std::vector<unsigned char> raw((size_t)bytes);
    const bool complete = fread(raw.data(), 1, raw.size(), f) == raw.size();
    fclose(f);
    if (!complete) {
        reason = "the file ended before its samples did";
        return false;
    }
    raster.width = raster.height = (int)side;
    raster.value.resize((size_t)(side * side));
    raster.valid.assign((size_t)(side * side), 1);
    for (size_t i = 0; i < raster.value.size(); i++)
        raster.value[i] = (float)(raw[2 * i] | raw[2 * i + 1] << 8);
    raster.plainLow = 0.0;
    raster.plainScale = kPlainHeightRange / 65535.0;
    return true;
}

#ifndef TERRAINVIEW_NO_GDAL
// The full range of an integer sample type, for rasters without a
// geotransform; false for the others.
bool FullRange(GDALDataType type, double& low, double& high)
{
    switch (type) {
    case GDT_Byte: low = 0.0, high = 255.0; return true;
    case GDT_UInt16: low = 0.0, high = 65535.0; return true;
    case GDT_Int16: low = -32768.0, high = 32767.0; return true;
    default: return false;
    }
}
#endif // TERRAINVIEW_NO_GDAL

// Coordinates that can only be degrees: an Esri grid without its .prj says
// nothing of its reference system.
bool LooksLikeDegrees(const double* gt, int width, int height)
{
    const double x0 = gt[0], x1 = gt[0] + gt[1] * width;
    const double y0 = gt[3], y1 = gt[3] + gt[5] * height;
    const bool inside = std::fabs(x0) <= 180.0 && std::fabs(x1) <= 180.0 && std::fabs(y0) <= 90.0 &&
                        std::fabs(y1) <= 90.0;
    return inside && std::fabs(gt[1]) < 0.01 && std::fabs(gt[5]) < 0.01;
}

#ifndef TERRAINVIEW_NO_GDAL
void SetCellSize(GDALDatasetH dataset, Raster& raster, const double* gt)
{
    OGRSpatialReferenceH srs = gdal.GDALGetSpatialRef(dataset);
    const bool geographic = srs ? gdal.OSRIsGeographic(srs) != 0 : LooksLikeDegrees(gt, raster.width, raster.height);
    raster.cellX = std::fabs(gt[1]);
    raster.cellY = std::fabs(gt[5]);
    raster.geographic = geographic;
    std::copy(gt, gt + 6, raster.geoTransform);
    if (geographic) {
        const double latitude = gt[3] + gt[5] * raster.height * 0.5;
        raster.cellX *= 111320.0 * std::cos(latitude * M_PI / 180.0);
        raster.cellY *= 110574.0;
    }
}

// Band 1 as floats. Voids: the band's nodata value, and values that are not
// finite.
bool ReadBand(GDALDatasetH dataset, Raster& raster, std::string& reason)
{
    GDALRasterBandH band = gdal.GDALGetRasterBand(dataset, 1);
    const size_t count = (size_t)raster.width * raster.height;
    raster.value.resize(count);
    if (gdal.GDALRasterIO(band, GF_Read, 0, 0, raster.width, raster.height, raster.value.data(), raster.width,
                     raster.height, GDT_Float32, 0, 0) != CE_None) {
        std::string message = gdal.CPLGetLastErrorMsg();
        while (!message.empty() && (message.back() == '.' || message.back() == '\n'))
            message.pop_back(); // the line ends with the sentence's own full stop
        reason = "its samples could not be read" + (message.empty() ? "" : " (" + message + ")");
        return false;
    }
    int hasNodata = 0;
    const double nodata = gdal.GDALGetRasterNoDataValue(band, &hasNodata);
    const float nodataValue = (float)nodata;
    int hasScale = 0, hasOffset = 0;
    const double scale = gdal.GDALGetRasterScale(band, &hasScale), offset = gdal.GDALGetRasterOffset(band, &hasOffset);
    raster.valid.resize(count);
    for (size_t i = 0; i < count; i++) {
        float& v = raster.value[i];
        raster.valid[i] = std::isfinite(v) && !(hasNodata && v == nodataValue);
        if ((hasScale && scale != 1.0) || (hasOffset && offset != 0.0))
            v = (float)(v * scale + offset);
    }
    return true;
}

// South-up rasters are turned so that row 0 is the north edge.
void FlipRows(Raster& raster)
{
    const size_t w = raster.width;
    for (size_t top = 0, bottom = raster.height - 1; top < bottom; top++, bottom--) {
        std::swap_ranges(raster.value.begin() + top * w, raster.value.begin() + (top + 1) * w,
                         raster.value.begin() + bottom * w);
        std::swap_ranges(raster.valid.begin() + top * w, raster.valid.begin() + (top + 1) * w,
                         raster.valid.begin() + bottom * w);
    }
}

// Rasters whose columns run westwards are turned so that column 0 is the
// west edge.
void FlipColumns(Raster& raster)
{
    const size_t w = raster.width;
    for (size_t start = 0; start < raster.value.size(); start += w) {
        std::reverse(raster.value.begin() + start, raster.value.begin() + start + w);
        std::reverse(raster.valid.begin() + start, raster.valid.begin() + start + w);
    }
}

#endif // TERRAINVIEW_NO_GDAL

// Only grids along the axes are read: a rotated or sheared geotransform
// would need resampling across rows, and a cell of no size (or not a
// number) gives the terrain no extent.
bool UsableGeoTransform(const double* gt, std::string& reason)
{
    if (gt[2] != 0.0 || gt[4] != 0.0) {
        reason = "its grid is rotated (only rasters aligned north-south are read)";
        return false;
    }
    if (!(std::fabs(gt[1]) > 0.0 && std::isfinite(gt[1]) && std::fabs(gt[5]) > 0.0 && std::isfinite(gt[5]))) {
        reason = "its cells have no size (the geotransform's cell width or height is 0 or not a number)";
        return false;
    }
    return true;
}

#ifndef TERRAINVIEW_NO_GDAL
void SetReferenceSystem(GDALDatasetH dataset, Raster& raster)
{
    if (const GdalTools* tools = LoadGdalTools())
        if (const char* wkt = tools->GDALGetProjectionRef(dataset))
            raster.crs = wkt;
}

bool ReadOpened(GDALDatasetH dataset, int n, Raster& raster, std::string& reason)
{
    raster.width = gdal.GDALGetRasterXSize(dataset);
    raster.height = gdal.GDALGetRasterYSize(dataset);
    if (gdal.GDALGetRasterCount(dataset) < 1 || raster.width < 1 || raster.height < 1) {
        reason = "it holds no raster band";
        return false;
    }
    if (!RasterFits(raster.width, raster.height, ChosenSize(n, raster.width, raster.height))) {
        char text[160];
        snprintf(text, sizeof(text), "its %d x %d samples need more memory than there is", raster.width,
                 raster.height);
        reason = text;
        return false;
    }
    double gt[6];
    raster.georeferenced = gdal.GDALGetGeoTransform(dataset, gt) == CE_None;
    if (raster.georeferenced && !UsableGeoTransform(gt, reason))
        return false;
    if (!ReadBand(dataset, raster, reason))
        return false;
    if (raster.georeferenced) {
        SetReferenceSystem(dataset, raster);
        SetCellSize(dataset, raster, gt);
        if (gt[5] > 0.0)
            FlipRows(raster);
        if (gt[1] < 0.0)
            FlipColumns(raster);
        return true;
    }
    const char* range = gdal.GDALGetMetadataItem(dataset, kHeightRangeKey, nullptr);
    double low, high;
    if (range && sscanf(range, "%lf %lf", &low, &high) == 2 && std::isfinite(low) && std::isfinite(high)) {
        // Written by HeightmapPng: 0 .. 65535 spans the terrain's heights.
        for (float& v : raster.value)
            v = (float)(low + v * ((high - low) / 65535.0));
        raster.plainScale = 1.0;
        raster.plainLow = 0.0;
    } else if (FullRange(gdal.GDALGetRasterDataType(gdal.GDALGetRasterBand(dataset, 1)), low, high)) {
        raster.plainLow = low;
        raster.plainScale = kPlainHeightRange / (high - low);
    }
    return true;
}

bool ReadWithGdal(const std::string& path, int n, Raster& raster, std::string& reason)
{
    if (!LoadGdal()) {
        reason = "GDAL could not be loaded";
        return false;
    }
    gdal.CPLPushErrorHandler(gdal.CPLQuietErrorHandler); // the reason goes to the user, not to stderr
    gdal.CPLErrorReset();
    GDALDatasetH dataset = gdal.GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    bool ok = dataset != nullptr;
    if (!ok)
        reason = "not a raster that GDAL reads";
    else
        ok = ReadOpened(dataset, n, raster, reason);
    if (dataset)
        gdal.GDALClose(dataset);
    gdal.CPLPopErrorHandler();
    return ok;
}
#else
// Without GDAL (a browser build): the formats terrain/PlainRaster.h reads,
// taken as GDAL's drivers give them.
bool ReadWithGdal(const std::string& path, int n, Raster& raster, std::string& reason)
{
    PlainRaster plain;
    const auto fits = [n](int width, int height) {
        return RasterFits(width, height, ChosenSize(n, width, height));
    };
    if (!ReadPlainRaster(path, fits, plain, reason))
        return false;
    raster.width = plain.width;
    raster.height = plain.height;
    raster.value = std::move(plain.value);
    raster.valid = std::move(plain.valid);
    raster.georeferenced = plain.georeferenced;
    if (raster.georeferenced) {
        const double* gt = plain.geoTransform;
        if (!UsableGeoTransform(gt, reason))
            return false;
        const bool geographic = plain.geographic || LooksLikeDegrees(gt, raster.width, raster.height);
        raster.cellX = std::fabs(gt[1]);
        raster.cellY = std::fabs(gt[5]);
        raster.geographic = geographic;
        std::copy(gt, gt + 6, raster.geoTransform);
        if (geographic) {
            const double latitude = gt[3] + gt[5] * raster.height * 0.5;
            raster.cellX *= 111320.0 * std::cos(latitude * M_PI / 180.0);
            raster.cellY *= 110574.0;
        }
        return true;
    }
    if (plain.hasHeightRange) {
        // Written by HeightmapPng: 0 .. 65535 spans the terrain's heights.
        for (float& v : raster.value)
            v = (float)(plain.low + v * ((plain.high - plain.low) / 65535.0));
        raster.plainScale = 1.0;
        raster.plainLow = 0.0;
    } else if (plain.fullRangeHigh > 0.0) {
        raster.plainLow = 0.0;
        raster.plainScale = kPlainHeightRange / plain.fullRangeHigh;
    }
    return true;
}
#endif // TERRAINVIEW_NO_GDAL

// The voids reached from the raster's border through voids (side by side,
// not across corners, so that a survey's outline touching at a corner keeps
// its holes): no data was taken there. Marks them 3 in `valid`, which
// FillVoids passes over, and in `outside`; returns how many.
long long MarkOutside(Raster& raster)
{
    const size_t w = raster.width, h = raster.height;
    std::vector<unsigned char>& valid = raster.valid;
    std::vector<size_t> stack;
    const auto visit = [&](size_t i) {
        if (valid[i] == 0) {
            valid[i] = 3;
            stack.push_back(i);
        }
    };
    for (size_t c = 0; c < w; c++)
        visit(c), visit((h - 1) * w + c);
    for (size_t r = 0; r < h; r++)
        visit(r * w), visit(r * w + w - 1);
    long long count = 0;
    while (!stack.empty()) {
        const size_t i = stack.back();
        stack.pop_back();
        count++;
        const size_t r = i / w, c = i % w;
        if (c > 0)
            visit(i - 1);
        if (c + 1 < w)
            visit(i + 1);
        if (r > 0)
            visit(i - w);
        if (r + 1 < h)
            visit(i + w);
    }
    if (count > 0) {
        raster.outside.resize(valid.size());
        for (size_t i = 0; i < valid.size(); i++)
            raster.outside[i] = valid[i] == 3;
    }
    return count;
}

#ifndef TERRAINVIEW_NO_GDAL
// The mosaic's gaps (band 2 is 0 where no tile lies) become voids that are
// always filled: a gap between two tiles touches the mosaic's border, yet it
// lies within the data the tiles make, not outside it.
bool MarkGaps(GDALDatasetH mosaic, Raster& raster, std::string& reason)
{
    const size_t samples = (size_t)raster.width * raster.height;
    if (!MemoryAllows(samples)) {
        reason = "the mosaic's coverage needs more memory than there is";
        return false;
    }
    std::vector<unsigned char> covered(samples);
    if (gdal.GDALRasterIO(gdal.GDALGetRasterBand(mosaic, 2), GF_Read, 0, 0, raster.width, raster.height,
                          covered.data(), raster.width, raster.height, GDT_Byte, 0, 0) != CE_None) {
        reason = "the mosaic's coverage could not be read";
        return false;
    }
    for (size_t i = 0; i < covered.size(); i++)
        if (covered[i] == 0)
            raster.valid[i] = 4;
    return true;
}

// Several files, or a folder of them, read as GDAL's mosaic of them.
bool ReadMosaic(const std::vector<std::string>& words, int n, Raster& raster, ImportReport& report,
                std::string& reason)
{
    const GdalTools* tools = LoadGdalTools();
    if (!tools || !LoadGdal()) {
        reason = "GDAL could not be loaded";
        return false;
    }
    gdal.CPLPushErrorHandler(gdal.CPLQuietErrorHandler);
    gdal.CPLErrorReset();
    bool ok = MosaicFiles(*tools, words, report.sources, reason);
    GDALDatasetH mosaic = ok ? OpenMosaic(*tools, report.sources, reason) : nullptr;
    ok = mosaic != nullptr;
    if (ok && !ReadOpened(mosaic, n, raster, reason)) {
        reason = "the mosaic: " + reason;
        ok = false;
    }
    ok = ok && MarkGaps(mosaic, raster, reason);
    if (mosaic)
        gdal.GDALClose(mosaic);
    gdal.CPLPopErrorHandler();
    return ok;
}
#else
// A mosaic is GDAL's (placing each file by its georeference, resampling
// cells of other sizes): without it, one file at a time.
bool ReadMosaic(const std::vector<std::string>&, int, Raster&, ImportReport&, std::string& reason)
{
    reason = "this build imports one file at a time (several files or a folder make a mosaic, which needs GDAL)";
    return false;
}
#endif // TERRAINVIEW_NO_GDAL

// One file as today, or a mosaic of several (or of a folder).
bool ReadSources(const std::vector<std::string>& paths, int n, Raster& raster, ImportReport& report,
                 std::string& reason)
{
    if (paths.empty()) {
        reason = "no file named";
        return false;
    }
    const std::string& path = paths[0];
    struct stat st;
    const bool folder = path.compare(0, 5, "/vsi") != 0 && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (paths.size() > 1 || folder)
        return ReadMosaic(paths, n, raster, report, reason);
    report.sources = paths;
    // GDAL opens a directory as some formats' container; a terrain file is a file.
    if (path.compare(0, 5, "/vsi") != 0 && stat(path.c_str(), &st) != 0) {
        reason = strerror(errno);
        return false;
    }
    return EndsWith(path, ".r16") ? ReadR16(path, n, raster, reason) : ReadWithGdal(path, n, raster, reason);
}

// Where the reference system's coordinates put the grid: sample (0, 0) at
// the centre of the data's north-west cell, x eastwards, z southwards.
void SetCrsDatum(const Raster& raster, Terrain& t)
{
    TerrainDatum& d = t.datum;
    if (!raster.georeferenced)
        return;
    const double* gt = raster.geoTransform;
    const double west = gt[1] > 0.0 ? gt[0] : gt[0] + gt[1] * raster.width;
    const double north = gt[5] < 0.0 ? gt[3] : gt[3] + gt[5] * raster.height;
    d.crs = raster.crs;
    d.crsX0 = west + 0.5 * std::fabs(gt[1]);
    d.crsY0 = north - 0.5 * std::fabs(gt[5]);
    d.crsXPerUnit = std::fabs(gt[1]) / raster.cellX * d.metresPerUnit;
    d.crsYPerUnit = -std::fabs(gt[5]) / raster.cellY * d.metresPerUnit;
}

// Waves from the valid samples inwards: each void next to a known sample
// takes the mean of its known 8-neighbours (known before its wave), so a
// filled region slopes between its edges with no spike or pit. Indices are
// 64-bit: a raster may hold 2^31 samples or more.
long long FillVoids(Raster& raster)
{
    const RasterShape shape{(size_t)raster.width, (size_t)raster.height};
    std::vector<unsigned char>& known = raster.valid; // 1 known, 0 void, 2 queued
    std::vector<size_t> wave, next;
    size_t around[8];
    long long filled = 0;
    // Only samples next to a void can queue anything: rows with no void
    // around them (a whole raster without voids) are passed over.
    std::vector<unsigned char> rowHasVoid(shape.height);
    for (size_t r = 0; r < shape.height; r++)
        rowHasVoid[r] = memchr(&known[SampleIndex(shape, r, 0)], 0, shape.width) != nullptr;
    for (size_t r = 0; r < shape.height; r++) {
        const bool nearVoid = rowHasVoid[r] || (r > 0 && rowHasVoid[r - 1]) ||
                              (r + 1 < shape.height && rowHasVoid[r + 1]);
        if (!nearVoid)
            continue;
        for (size_t c = 0, i = SampleIndex(shape, r, 0); c < shape.width; c++, i++) {
            if (known[i] != 1)
                continue;
            const int count = Neighbours(shape, r, c, around);
            for (int k = 0; k < count; k++)
                if (known[around[k]] == 0) {
                    known[around[k]] = 2;
                    wave.push_back(around[k]);
                }
        }
    }
    std::vector<float> values;
    while (!wave.empty()) {
        values.resize(wave.size());
        for (size_t w = 0; w < wave.size(); w++) {
            const int count = Neighbours(shape, wave[w], around);
            double sum = 0.0;
            int used = 0;
            for (int k = 0; k < count; k++)
                if (known[around[k]] == 1) {
                    sum += raster.value[around[k]];
                    used++;
                }
            values[w] = (float)(sum / used);
        }
        next.clear();
        for (size_t w = 0; w < wave.size(); w++) {
            raster.value[wave[w]] = values[w];
            known[wave[w]] = 1;
        }
        for (size_t i : wave) {
            const int count = Neighbours(shape, i, around);
            for (int k = 0; k < count; k++)
                if (known[around[k]] == 0) {
                    known[around[k]] = 2;
                    next.push_back(around[k]);
                }
        }
        filled += (long long)wave.size();
        wave.swap(next);
    }
    return filled;
}

// The holes filled first, from the survey alone; then the outside, which is
// never drawn, takes values from the outline outwards so that resampling and
// the normals along the outline see the survey continued, not the nodata value.
long long FillHolesThenOutside(Raster& raster, long long& outside)
{
    outside = MarkOutside(raster);
    for (unsigned char& v : raster.valid)
        v = v == 4 ? 0 : v; // the mosaic's gaps are holes
    const long long holes = FillVoids(raster);
    if (outside > 0) {
        for (unsigned char& v : raster.valid)
            v = v == 3 ? 0 : v;
        FillVoids(raster);
    }
    return holes;
}

// Output sample i of an axis is sum over k of weight[first[i] + k] times
// input sample index[first[i] + k], for k < count[i].
struct AxisWeights {
    std::vector<size_t> first; // 64-bit: a side may hold close to 2^31 samples
    std::vector<int> count, index;
    std::vector<float> weight;
};

// Output sample i lies at input position i * step (step: input samples per
// output sample) for i < outputs. Bilinear, or the mean of the samples
// within half a step when the step is over 2.
AxisWeights Weights(int outputs, double step, int inputs)
{
    AxisWeights a;
    for (int i = 0; i < outputs; i++) {
        const double at = std::min(i * step, (double)(inputs - 1));
        a.first.push_back(a.index.size());
        if (step > 2.0) {
            const int from = std::max(0, (int)std::ceil(at - step * 0.5));
            const int to = std::min(inputs - 1, (int)std::floor(at + step * 0.5));
            for (int j = from; j <= to; j++) {
                a.index.push_back(j);
                a.weight.push_back(1.0f / (float)(to - from + 1));
            }
        } else {
            const int low = std::min((int)at, std::max(inputs - 2, 0));
            const double t = at - low;
            a.index.push_back(low);
            a.weight.push_back((float)(1.0 - t));
            if (low + 1 < inputs) {
                a.index.push_back(low + 1);
                a.weight.push_back((float)t);
            }
        }
        a.count.push_back((int)(a.index.size() - a.first.back()));
    }
    return a;
}

// How many grid samples along a side of `extent` metres, `gridCell` apart,
// the data covers (the larger side covers all n).
int CoveredSamples(double extent, double gridCell, int n)
{
    if (gridCell <= 0.0)
        return n;
    return std::min(n, (int)std::floor(extent / gridCell + 1e-6) + 1);
}

// A grid sample is outside the survey when the raster sample nearest to it is.
void MarkOutsideOnGrid(const Raster& raster, double gridCell, Terrain& t)
{
    std::vector<unsigned char>().swap(t.outside);
    if (raster.outside.empty())
        return;
    t.outside.assign((size_t)t.size * t.size, 0);
    for (int r = 0; r < t.dataRows; r++) {
        const long long row = std::min((long long)std::llround(r * gridCell / raster.cellY), (long long)raster.height - 1);
        for (int c = 0; c < t.dataColumns; c++) {
            const long long column =
                std::min((long long)std::llround(c * gridCell / raster.cellX), (long long)raster.width - 1);
            t.outside[(size_t)r * t.size + c] = raster.outside[(size_t)row * raster.width + column];
        }
    }
}

// Raster values (already in units) onto the n x n grid's heights; the
// samples beyond the data take the lowest height (the heightmap export shows
// them so), and the terrain learns the data's extent, which it draws.
void Resample(const Raster& raster, const std::vector<float>& units, Terrain& t, ImportReport& report)
{
    const int n = t.size, w = raster.width, h = raster.height;
    const double extentX = (w - 1) * raster.cellX, extentY = (h - 1) * raster.cellY;
    const double gridCell = std::max(extentX, extentY) / (n - 1);
    const int columns = CoveredSamples(extentX, gridCell, n), rows = CoveredSamples(extentY, gridCell, n);
    report.dataColumns = t.dataColumns = columns;
    report.dataRows = t.dataRows = rows;
    const AxisWeights across = Weights(columns, gridCell > 0.0 ? gridCell / raster.cellX : 0.0, w);
    const AxisWeights down = Weights(rows, gridCell > 0.0 ? gridCell / raster.cellY : 0.0, h);
    // Along rows first: h x columns, then down the columns.
    std::vector<float> half((size_t)h * columns);
    for (int r = 0; r < h; r++) {
        const float* in = units.data() + (size_t)r * w;
        float* out = half.data() + (size_t)r * columns;
        for (int c = 0; c < columns; c++) {
            double sum = 0.0;
            for (size_t k = across.first[c]; k < across.first[c] + across.count[c]; k++)
                sum += (double)across.weight[k] * in[across.index[k]];
            out[c] = (float)sum;
        }
    }
    float lowest = units[0];
    for (float v : units)
        lowest = std::min(lowest, v);
    std::vector<double> sum(columns);
    for (int r = 0; r < n; r++) {
        TerrainVertex* out = &t.At(r, 0);
        if (r >= rows) {
            for (int c = 0; c < n; c++)
                out[c].height = lowest;
            continue;
        }
        std::fill(sum.begin(), sum.end(), 0.0);
        for (size_t k = down.first[r]; k < down.first[r] + down.count[r]; k++) {
            const float* in = half.data() + (size_t)down.index[k] * columns;
            const double wk = down.weight[k];
            for (int c = 0; c < columns; c++)
                sum[c] += wk * in[c];
        }
        for (int c = 0; c < columns; c++)
            out[c].height = (float)sum[c];
        for (int c = columns; c < n; c++)
            out[c].height = lowest;
    }
    MarkOutsideOnGrid(raster, gridCell, t);
}

// The valid values' range; false when there is none.
bool ValidRange(const Raster& raster, ImportReport& report, std::string& reason)
{
    report.lowest = INFINITY;
    report.highest = -INFINITY;
    for (size_t i = 0; i < raster.value.size(); i++)
        if (raster.valid[i] == 1) {
            report.lowest = std::min(report.lowest, (double)raster.value[i]);
            report.highest = std::max(report.highest, (double)raster.value[i]);
        }
    if (report.lowest <= report.highest)
        return true;
    reason = "it has no valid sample";
    return false;
}

// Every value in terrain units (the filled voids included): (value - low) * scale.
bool ToUnits(const Raster& raster, float verticalScale, std::vector<float>& units, double& scale, double& low,
             std::string& reason)
{
    const double extent = std::max((raster.width - 1) * raster.cellX, (raster.height - 1) * raster.cellY);
    if (!(extent > 0.0)) {
        reason = "it has a single sample";
        return false;
    }
    scale = kTerrainSpan / extent * verticalScale;
    low = 0.0;
    if (!raster.georeferenced && raster.plainScale > 0.0) {
        scale = raster.plainScale * verticalScale;
        low = raster.plainLow;
    }
    units.resize(raster.value.size());
    for (size_t i = 0; i < units.size(); i++)
        units[i] = (float)((raster.value[i] - low) * scale);
    return true;
}

// What the new terrain's heights and positions stand for: the data's values
// back from units, and for degrees the latitude and longitude of each unit.
// Sample (0, 0) is the centre of the raster's north-west cell.
void SetDatum(const Raster& raster, double scale, double low, Terrain& t)
{
    TerrainDatum& d = t.datum;
    d.dataPerUnit = 1.0 / scale;
    d.dataOffset = low;
    d.georeferenced = raster.georeferenced;
    if (!raster.georeferenced)
        return;
    const double extent = std::max((raster.width - 1) * raster.cellX, (raster.height - 1) * raster.cellY);
    d.metresPerUnit = extent / kTerrainSpan;
    if (!raster.geographic)
        return;
    const double* gt = raster.geoTransform;
    d.geographic = true;
    // The rows and columns were turned north-up and west to east: sample
    // (0, 0) is the north-west cell whichever corner the file starts at.
    d.longitude0 = gt[1] > 0.0 ? gt[0] + 0.5 * gt[1] : gt[0] + (raster.width - 0.5) * gt[1];
    d.latitude0 = gt[5] < 0.0 ? gt[3] + 0.5 * gt[5] : gt[3] + (raster.height - 0.5) * gt[5];
    d.longitudePerUnit = std::fabs(gt[1]) / raster.cellX * d.metresPerUnit;
    d.latitudePerUnit = -std::fabs(gt[5]) / raster.cellY * d.metresPerUnit;
}

} // namespace

std::unique_ptr<Terrain> ImportTerrain(const std::string& path, int n, float verticalScale,
                                       ImportReport& report, std::string& reason)
{
    return ImportTerrain(std::vector<std::string>{path}, n, verticalScale, report, reason);
}

std::unique_ptr<Terrain> ImportTerrain(const std::vector<std::string>& paths, int n, float verticalScale,
                                       ImportReport& report, std::string& reason)
{
    report = ImportReport{};
    if (n != 0 && !IsGridSize(n)) {
        reason = "N must be 129, 257, 513, 1025, 2049 or 4097";
        return nullptr;
    }

    double start = CpuSeconds();
    Raster raster;
    const bool read = ReadSources(paths, n, raster, report, reason);
    if (!read || !ValidRange(raster, report, reason))
        return nullptr;
    report.width = raster.width;
    report.height = raster.height;
    report.georeferenced = raster.georeferenced;
    report.readSeconds = CpuSeconds() - start;

    start = CpuSeconds();
    report.voidsFilled = FillHolesThenOutside(raster, report.voidsOutside);
    report.fillSeconds = CpuSeconds() - start;

    start = CpuSeconds();
    n = ChosenSize(n, raster.width, raster.height);
    std::vector<float> units;
    double scale, low;
    if (!ToUnits(raster, verticalScale, units, scale, low, reason))
        return nullptr;
    // The grid's heights are weighted means of these, so within their bounds.
    if (!UsableHeights(units.data(), units.size())) {
        reason = "its heights are not all finite numbers at this terrain.verticalScale";
        return nullptr;
    }
    raster.value = std::vector<float>(); // its memory back before the grid takes more
    auto terrain = std::make_unique<Terrain>(n);
    Resample(raster, units, *terrain, report);
    SetDatum(raster, scale, low, *terrain);
    SetCrsDatum(raster, *terrain);
    report.resampleSeconds = CpuSeconds() - start;

    start = CpuSeconds();
    terrain->ComputeNormals();
    report.normalsSeconds = CpuSeconds() - start;

    start = CpuSeconds();
    terrain->Activate(0, 0, n - 1);
    report.activateSeconds = CpuSeconds() - start;
    return terrain;
}
