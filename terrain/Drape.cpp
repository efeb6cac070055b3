// Images draped over the terrain, read and warped by GDAL (Drape.h).
//
//   OpenAsBytes  the file as grey or RGB bytes and its alpha (a VRT GDAL
//                makes: a colour table expanded, wider samples scaled)
//   WarpOnto     GDALWarp straight into the texels: the terrain's reference
//                system, its data's extent, the texture's size, an alpha band
//   TakeCoverage which texels and samples the image covers
//   FillUncovered the rest from the palette
#include "terrain/Drape.h"

#ifndef TERRAINVIEW_NO_GDAL
#include "terrain/GdalTools.h"
#endif

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

PageBytes& PageBytes::operator=(PageBytes&& other) noexcept
{
    if (this != &other) {
        Release();
        bytes = other.bytes, count = other.count;
        other.bytes = nullptr, other.count = 0;
    }
    return *this;
}

bool PageBytes::Allocate(size_t size)
{
    Release();
    if (size == 0)
        return true;
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return false;
    bytes = (unsigned char*)pages;
    count = size;
    return true;
}

void PageBytes::Release()
{
    if (bytes)
        munmap(bytes, count);
    bytes = nullptr;
    count = 0;
}

#ifndef TERRAINVIEW_NO_GDAL
namespace {

std::string WithMessage(const GdalTools& gdal, const char* phrase)
{
    const std::string message = GdalMessage(gdal);
    return phrase + (message.empty() ? "" : " (" + message + ")");
}

// The source as one grey or three colour bands of bytes, and its alpha
// band if it has one (a VRT GDAL makes; closed by the caller): a colour
// table expanded, wider samples scaled from their range, other bands left out.
GDALDatasetH OpenAsBytes(const GdalTools& gdal, GDALDatasetH source, int& colourBands, std::string& reason)
{
    const int bands = gdal.GDALGetRasterCount(source);
    GDALRasterBandH first = gdal.GDALGetRasterBand(source, 1);
    GdalArguments args;
    args.words = {"-of", "VRT"};
    if (bands == 1 && gdal.GDALGetRasterColorTable(first)) {
        args.words.insert(args.words.end(), {"-expand", "rgba"});
        colourBands = 3;
    } else {
        const bool alpha = bands > 1 && gdal.GDALGetRasterColorInterpretation(
                                            gdal.GDALGetRasterBand(source, bands)) == GCI_AlphaBand;
        colourBands = bands - (alpha ? 1 : 0) >= 3 ? 3 : 1;
        for (int b = 1; b <= colourBands; b++)
            args.words.insert(args.words.end(), {"-b", std::to_string(b)});
        if (alpha)
            args.words.insert(args.words.end(), {"-b", std::to_string(bands)});
        if (gdal.GDALGetRasterDataType(first) != GDT_Byte)
            args.words.insert(args.words.end(), {"-ot", "Byte", "-scale"});
    }
    GDALTranslateOptions* options = gdal.GDALTranslateOptionsNew(args.Argv(), nullptr);
    GDALDatasetH bytes = nullptr;
    int usageError = 0;
    if (options) {
        bytes = gdal.GDALTranslate("", source, options, &usageError);
        gdal.GDALTranslateOptionsFree(options);
    }
    if (!bytes)
        reason = WithMessage(gdal, "its colours could not be read");
    return bytes;
}

// How many texels a sample: the image's own detail where it is finer than
// the terrain (up to 4), within the largest side and a quarter of a GiB.
double TexelsPerSample(const GdalTools& gdal, GDALDatasetH source, const Terrain& t, bool warped, int maxSide)
{
    double f = 1.0;
    double gt[6];
    const TerrainDatum& d = t.datum;
    if (!warped && gdal.GDALGetGeoTransform(source, gt) == CE_None) {
        const double imageCell = std::min(std::fabs(gt[1]), std::fabs(gt[5]));
        const double gridCell = t.spacing * std::fabs(d.crsXPerUnit);
        if (imageCell > 0.0)
            f = std::min(4.0, std::max(1.0, std::floor(gridCell / imageCell + 0.5)));
    }
    const int larger = std::max(t.dataColumns, t.dataRows);
    const int side = std::min(maxSide, 8192);
    return std::min(f, (double)side / larger);
}

// GDAL's in-memory dataset over the texels themselves: the colour bands
// (one, or three) and the alpha interleaved as RGBA, so the warp writes
// the texture and no copy of it is made. A grey image's band lands in R
// and its alpha in A; G and B are filled from R after.
GDALDatasetH TexelDataset(const GdalTools& gdal, DrapeImage& image, int colourBands)
{
    char name[256];
    snprintf(name, sizeof(name),
             "MEM:::DATAPOINTER=%p,PIXELS=%d,LINES=%d,BANDS=%d,DATATYPE=Byte,PIXELOFFSET=4,LINEOFFSET=%lld,"
             "BANDOFFSET=%d",
             (void*)image.rgba.data(), image.width, image.height, colourBands + 1, (long long)image.width * 4,
             colourBands == 1 ? 3 : 1);
    // GDAL from 3.10 opens such a name only when told to.
    gdal.CPLSetThreadLocalConfigOption("GDAL_MEM_ENABLE_OPEN", "YES");
    GDALDatasetH texels = gdal.GDALOpenEx(name, GDAL_OF_RASTER | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
    gdal.CPLSetThreadLocalConfigOption("GDAL_MEM_ENABLE_OPEN", nullptr);
    return texels;
}

// The image warped into the texels (bilinear): the terrain's reference
// system, its data's extent, the alpha band saying where the image lies.
bool WarpOnto(const GdalTools& gdal, GDALDatasetH source, int colourBands, const Terrain& t, bool assumeTerrainCrs,
              DrapeImage& image, std::string& reason)
{
    const TerrainDatum& d = t.datum;
    const double x0 = -0.5 * t.spacing, x1 = (t.dataColumns - 0.5) * t.spacing;
    const double z0 = -0.5 * t.spacing, z1 = (t.dataRows - 0.5) * t.spacing;
    const double west = d.crsX0 + x0 * d.crsXPerUnit, east = d.crsX0 + x1 * d.crsXPerUnit;
    const double north = d.crsY0 + z0 * d.crsYPerUnit, south = d.crsY0 + z1 * d.crsYPerUnit;
    if (!image.rgba.Allocate((size_t)image.width * image.height * 4)) {
        reason = "its texture would need more memory than there is";
        return false;
    }
    GDALDatasetH texels = TexelDataset(gdal, image, colourBands);
    if (!texels) {
        reason = WithMessage(gdal, "GDAL could not make the texture's dataset");
        return false;
    }
    double gt[6] = {west, (east - west) / image.width, 0.0, north, 0.0, (south - north) / image.height};
    gdal.GDALSetGeoTransform(texels, gt);
    if (!d.crs.empty())
        gdal.GDALSetProjection(texels, d.crs.c_str());
    GdalArguments args;
    args.words = {"-r", "bilinear", "-dstalpha"};
    if (!d.crs.empty() && assumeTerrainCrs) // an image without a reference system is taken to be in the terrain's
        args.words.insert(args.words.end(), {"-s_srs", d.crs});
    GDALWarpAppOptions* options = gdal.GDALWarpAppOptionsNew(args.Argv(), nullptr);
    GDALDatasetH warped = nullptr;
    int usageError = 0;
    if (options) {
        warped = gdal.GDALWarp(nullptr, texels, 1, &source, options, &usageError);
        gdal.GDALWarpAppOptionsFree(options);
    }
    gdal.GDALClose(texels); // the texels stay: the dataset only pointed at them
    if (!warped) {
        reason = WithMessage(gdal, "GDAL could not warp it onto the terrain");
        return false;
    }
    if (colourBands == 1)
        for (size_t i = 0; i < image.rgba.size(); i += 4)
            image.rgba[i + 1] = image.rgba[i + 2] = image.rgba[i];
    return true;
}

// Which texels are the image's (at least half covered), and how many of
// the data's samples, by the texels at their centres.
void TakeCoverage(const Terrain& t, double f, DrapeImage& image)
{
    const int w = image.width, h = image.height;
    image.texelCovered.assign((size_t)w * h, false);
    for (size_t i = 0; i < image.texelCovered.size(); i++)
        image.texelCovered[i] = image.rgba[i * 4 + 3] >= 128;
    image.coveredSamples = 0;
    for (int r = 0; r < t.dataRows; r++) {
        const int tr = std::min(h - 1, (int)((r + 0.5) * f));
        for (int c = 0; c < t.dataColumns; c++)
            image.coveredSamples += image.texelCovered[(size_t)tr * w + std::min(w - 1, (int)((c + 0.5) * f))];
    }
}

bool ReadOpenedDrape(const GdalTools& gdal, GDALDatasetH source, const Terrain& t, int maxSide, DrapeImage& image,
                     std::string& reason)
{
    double gt[6];
    if (gdal.GDALGetGeoTransform(source, gt) != CE_None) {
        reason = "it has no georeference (a GeoTIFF, or a world file or .aux.xml beside the image)";
        return false;
    }
    const OGRSpatialReferenceH srs = gdal.GDALGetSpatialRef(source);
    const char* wkt = gdal.GDALGetProjectionRef(source);
    const bool noCrs = !srs || !wkt || !*wkt;
    bool warped = false;
    if (!noCrs && !t.datum.crs.empty()) {
        // The same system may be written in other words (an EPSG code's WKT against a file's own).
        OGRSpatialReferenceH terrainSrs = gdal.OSRNewSpatialReference(t.datum.crs.c_str());
        warped = !terrainSrs || !gdal.OSRIsSame(srs, terrainSrs);
        if (terrainSrs)
            gdal.OSRDestroySpatialReference(terrainSrs);
    }
    int colourBands = 1;
    GDALDatasetH bytes = OpenAsBytes(gdal, source, colourBands, reason);
    if (!bytes)
        return false;
    const double f = TexelsPerSample(gdal, source, t, warped, maxSide);
    image.width = std::max(1, (int)std::lround(t.dataColumns * f));
    image.height = std::max(1, (int)std::lround(t.dataRows * f));
    // The texels, and the driver's texture with its mip-maps.
    const unsigned long long texels = (unsigned long long)image.width * image.height;
    bool ok = MemoryAllows(texels * 4 * 7 / 3 + texels / 8);
    if (!ok)
        reason = "its texture would need more memory than there is";
    image.texelsPerSample = f;
    ok = ok && WarpOnto(gdal, bytes, colourBands, t, noCrs, image, reason);
    if (ok)
        TakeCoverage(t, f, image);
    gdal.GDALClose(bytes);
    if (ok && image.coveredSamples == 0) {
        reason = "it does not cover the terrain";
        ok = false;
    }
    image.warped = warped;
    image.sScale = (float)(1.0 / (t.spacing * t.dataColumns));
    image.sOffset = (float)(0.5 / t.dataColumns);
    image.tScale = (float)(1.0 / (t.spacing * t.dataRows));
    image.tOffset = (float)(0.5 / t.dataRows);
    return ok;
}

} // namespace
#endif // TERRAINVIEW_NO_GDAL

#ifdef TERRAINVIEW_NO_GDAL
// Reading and warping an image into the terrain's reference system is
// GDAL's work: a build without it (the browser's) drapes nothing.
bool ReadDrape(const std::string&, const Terrain&, int, DrapeImage& image, std::string& reason)
{
    image = DrapeImage{};
    reason = "draping an image needs GDAL, which this build is without";
    return false;
}
#else
bool ReadDrape(const std::string& path, const Terrain& terrain, int maxSide, DrapeImage& image,
               std::string& reason)
{
    image = DrapeImage{};
    if (!terrain.datum.georeferenced || terrain.datum.crsXPerUnit == 0.0) {
        reason = "the terrain has no georeference to drape it by (import a georeferenced elevation file first)";
        return false;
    }
    struct stat st;
    if (path.compare(0, 5, "/vsi") != 0 && stat(path.c_str(), &st) != 0) {
        reason = strerror(errno);
        return false;
    }
    const GdalTools* gdal = LoadGdalTools();
    if (!gdal) {
        reason = "GDAL could not be loaded";
        return false;
    }
    gdal->CPLPushErrorHandler(gdal->CPLQuietErrorHandler);
    gdal->CPLErrorReset();
    GDALDatasetH source = gdal->GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    bool ok = source != nullptr;
    if (!ok)
        reason = "not an image that GDAL reads";
    else if (gdal->GDALGetRasterCount(source) < 1) {
        reason = "it holds no raster band";
        ok = false;
    } else
        ok = ReadOpenedDrape(*gdal, source, terrain, maxSide, image, reason);
    if (source)
        gdal->GDALClose(source);
    gdal->CPLPopErrorHandler();
    if (!ok)
        image = DrapeImage{};
    return ok;
}
#endif // TERRAINVIEW_NO_GDAL

void FillUncovered(const Terrain& t, int width, int height, double f, const std::vector<bool>& texelCovered,
                   unsigned char* rgba)
{
    for (int y = 0; y < height; y++) {
        // The nearest sample to the texel's centre: texel centres lie at
        // (i + 0.5) / f - 0.5 samples.
        const int row = std::min(t.dataRows - 1, std::max(0, (int)std::floor((y + 0.5) / f)));
        for (int x = 0; x < width; x++) {
            const size_t i = (size_t)y * width + x;
            if (texelCovered[i])
                continue;
            const int column = std::min(t.dataColumns - 1, std::max(0, (int)std::floor((x + 0.5) / f)));
            const TerrainVertex& v = t.At(row, column);
            const Vec3 c = TintColor(t.tint, v.height, v.normal);
            unsigned char* p = rgba + i * 4;
            p[0] = (unsigned char)(c.x * 255.0f + 0.5f);
            p[1] = (unsigned char)(c.y * 255.0f + 0.5f);
            p[2] = (unsigned char)(c.z * 255.0f + 0.5f);
            p[3] = 255;
        }
    }
}
