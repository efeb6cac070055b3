// Images draped over the terrain, read and warped by GDAL (Drape.h).
//
//   OpenAsBytes  the file, with a colour table expanded and samples of
//                wider types scaled into bytes (a VRT GDAL makes)
//   WarpOnto     GDALWarp into memory: the terrain's reference system, its
//                data's extent, the texture's size, an alpha band
//   ReadTexels   the warped bands as RGBA, coverage taken
//   FillUncovered the rest from the palette
#include "terrain/Drape.h"

#include "terrain/GdalTools.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

std::string WithMessage(const GdalTools& gdal, const char* phrase)
{
    const std::string message = GdalMessage(gdal);
    return phrase + (message.empty() ? "" : " (" + message + ")");
}

// The source as bytes: a translated VRT for a colour table or a wider
// type, the dataset itself otherwise. `owned` is the VRT to close.
GDALDatasetH OpenAsBytes(const GdalTools& gdal, GDALDatasetH source, GDALDatasetH& owned, std::string& reason)
{
    owned = nullptr;
    GDALRasterBandH first = gdal.GDALGetRasterBand(source, 1);
    GdalArguments args;
    args.words = {"-of", "VRT"};
    if (gdal.GDALGetRasterCount(source) == 1 && gdal.GDALGetRasterColorTable(first))
        args.words.insert(args.words.end(), {"-expand", "rgba"});
    else if (gdal.GDALGetRasterDataType(first) != GDT_Byte)
        args.words.insert(args.words.end(), {"-ot", "Byte", "-scale"});
    else
        return source;
    GDALTranslateOptions* options = gdal.GDALTranslateOptionsNew(args.Argv(), nullptr);
    int usageError = 0;
    if (options) {
        owned = gdal.GDALTranslate("", source, options, &usageError);
        gdal.GDALTranslateOptionsFree(options);
    }
    if (!owned)
        reason = WithMessage(gdal, "its colours could not be read");
    return owned;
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

GDALDatasetH WarpOnto(const GdalTools& gdal, GDALDatasetH source, const Terrain& t, int width, int height,
                      bool assumeTerrainCrs, std::string& reason)
{
    const TerrainDatum& d = t.datum;
    const double x0 = -0.5 * t.spacing, x1 = (t.dataColumns - 0.5) * t.spacing;
    const double z0 = -0.5 * t.spacing, z1 = (t.dataRows - 0.5) * t.spacing;
    char te[4][40], ts[2][16];
    snprintf(te[0], sizeof(te[0]), "%.17g", d.crsX0 + x0 * d.crsXPerUnit);
    snprintf(te[1], sizeof(te[1]), "%.17g", d.crsY0 + z1 * d.crsYPerUnit);
    snprintf(te[2], sizeof(te[2]), "%.17g", d.crsX0 + x1 * d.crsXPerUnit);
    snprintf(te[3], sizeof(te[3]), "%.17g", d.crsY0 + z0 * d.crsYPerUnit);
    snprintf(ts[0], sizeof(ts[0]), "%d", width);
    snprintf(ts[1], sizeof(ts[1]), "%d", height);
    GdalArguments args;
    args.words = {"-of", "MEM", "-te", te[0], te[1], te[2], te[3], "-ts", ts[0], ts[1],
                  "-r", "bilinear", "-dstalpha", "-ot", "Byte"};
    if (!d.crs.empty()) {
        args.words.insert(args.words.end(), {"-t_srs", d.crs});
        if (assumeTerrainCrs) // an image without a reference system is taken to be in the terrain's
            args.words.insert(args.words.end(), {"-s_srs", d.crs});
    }
    GDALWarpAppOptions* options = gdal.GDALWarpAppOptionsNew(args.Argv(), nullptr);
    GDALDatasetH warped = nullptr;
    int usageError = 0;
    if (options) {
        warped = gdal.GDALWarp("", nullptr, 1, &source, options, &usageError);
        gdal.GDALWarpAppOptionsFree(options);
    }
    if (!warped)
        reason = WithMessage(gdal, "GDAL could not warp it onto the terrain");
    return warped;
}

// The warped bands as RGBA (grey repeated); the last band is the alpha
// GDALWarp made: a texel at least half covered is the image's.
bool ReadTexels(const GdalTools& gdal, GDALDatasetH warped, const Terrain& t, double f, DrapeImage& image,
                std::string& reason)
{
    const int bands = gdal.GDALGetRasterCount(warped);
    if (bands < 2) {
        reason = "GDAL's warped image has no alpha band";
        return false;
    }
    int map[4] = {1, 1, 1, bands};
    if (bands >= 4)
        map[1] = 2, map[2] = 3;
    const int w = image.width, h = image.height;
    image.rgba.resize((size_t)w * h * 4);
    if (gdal.GDALDatasetRasterIO(warped, GF_Read, 0, 0, w, h, image.rgba.data(), w, h, GDT_Byte, 4, map, 4,
                                 (GSpacing)w * 4, 1) != CE_None) {
        reason = WithMessage(gdal, "its pixels could not be read");
        return false;
    }
    image.texelCovered.assign((size_t)w * h, false);
    for (size_t i = 0; i < image.texelCovered.size(); i++)
        image.texelCovered[i] = image.rgba[i * 4 + 3] >= 128;
    image.coveredSamples = 0;
    for (int r = 0; r < t.dataRows; r++) {
        const int tr = std::min(h - 1, (int)((r + 0.5) * f));
        for (int c = 0; c < t.dataColumns; c++)
            image.coveredSamples += image.texelCovered[(size_t)tr * w + std::min(w - 1, (int)((c + 0.5) * f))];
    }
    return true;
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
    GDALDatasetH bytesOwned = nullptr;
    GDALDatasetH bytes = OpenAsBytes(gdal, source, bytesOwned, reason);
    if (!bytes)
        return false;
    const double f = TexelsPerSample(gdal, source, t, warped, maxSide);
    image.width = std::max(1, (int)std::lround(t.dataColumns * f));
    image.height = std::max(1, (int)std::lround(t.dataRows * f));
    // The warped copy, the texels and the driver's texture with its mip-maps.
    const unsigned long long texels = (unsigned long long)image.width * image.height;
    bool ok = MemoryAllows(texels * 4 * 3 + (unsigned long long)t.size * t.size / 8);
    if (!ok)
        reason = "its texture would need more memory than there is";
    GDALDatasetH onto = ok ? WarpOnto(gdal, bytes, t, image.width, image.height, noCrs, reason) : nullptr;
    image.texelsPerSample = f;
    ok = onto && ReadTexels(gdal, onto, t, f, image, reason);
    if (onto)
        gdal.GDALClose(onto);
    if (bytesOwned)
        gdal.GDALClose(bytesOwned);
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
