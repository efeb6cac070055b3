// The readers used where GDAL is absent (terrain/PlainRaster.h, the browser
// build) against GDAL itself: the same samples, voids and geotransform from
// the real tiles and grids in ../shared/data/dem and from PNG heightmaps;
// and one clear reason, nothing half-read, for what they refuse.
#include "terrain/Export.h"
#include "terrain/PlainRaster.h"
#include "terrain/Png.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The shared folder the real tiles are read from; each case whose file is not there is skipped
// rather than failed.
const char* const kSharedDem = "/work/shared/data/dem";

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Writes in binary mode so the bytes land unchanged; an ASSERT here returns only from this helper,
// not from the calling test.
void WriteFile(const std::string& name, const std::string& bytes)
{
    FILE* f = fopen(name.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Given as ReadPlainRaster's memory check, it accepts every size; the last test passes one that
// refuses, to get the memory refusal.
const auto kAlwaysFits = [](int, int) { return true; };

// GDAL's band 1 (voids: its nodata value), geotransform and height range
// key, beside what ReadPlainRaster gives.
void ExpectSameAsGdal(const std::string& path, const std::string& gdalPath)
{
    PlainRaster plain;
    std::string reason;
    // The plain reader runs first; if it refuses, GDAL is never opened and its reason is printed.
    ASSERT_TRUE(ReadPlainRaster(path, kAlwaysFits, plain, reason)) << reason;

    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(gdalPath.c_str(), GA_ReadOnly);
    ASSERT_TRUE(ds) << gdalPath;
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    ASSERT_EQ(plain.width, w);
    ASSERT_EQ(plain.height, h);
    double gt[6];
    const bool georeferenced = GDALGetGeoTransform(ds, gt) == CE_None;
    ASSERT_EQ(plain.georeferenced, georeferenced);
    if (georeferenced) {
        // The tolerance grows with the value: an origin of -72 allows about 7.3e-8, a cell size of
        // 0.0008 about 1e-9.
        for (int i = 0; i < 6; i++)
            EXPECT_NEAR(plain.geoTransform[i], gt[i], 1e-9 * (1 + std::fabs(gt[i]))) << "geotransform " << i;
    }
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    std::vector<float> values((size_t)w * h);
    // Band 1 is read as Float32 into one packed w by h buffer (zero spacings), so index i lines up
    // with plain.value[i] and plain.valid[i].
    ASSERT_EQ(GDALRasterIO(band, GF_Read, 0, 0, w, h, values.data(), w, h, GDT_Float32, 0, 0), CE_None);
    int hasNodata = 0;
    const float nodata = (float)GDALGetRasterNoDataValue(band, &hasNodata);
    long long differ = 0, voidsDiffer = 0;
    for (size_t i = 0; i < values.size(); i++) {
        // A sample is void only when the band declares nodata and equals it; with no nodata every
        // sample is valid. Values of void samples are never compared. Mismatches are counted so a
        // failure reports two totals, not thousands of lines.
        const bool valid = !(hasNodata && values[i] == nodata);
        voidsDiffer += plain.valid[i] != (valid ? 1 : 0);
        differ += valid && plain.value[i] != values[i];
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(voidsDiffer, 0);
    // Only the key's presence is compared here; the PNG test checks the parsed range.
    const char* range = GDALGetMetadataItem(ds, kHeightRangeKey, nullptr);
    EXPECT_EQ(plain.hasHeightRange, range != nullptr);
    GDALClose(ds);
}

} // namespace

TEST(PlainRaster, RealFilesReadAsGdalReadsThem)
{
    const struct {
        const char* file;
        const char* gdalPath; // GDAL's name for it ("" : the file itself)
    } cases[] = {
        {"N44W072.hgt", ""},
        {"N22W160.hgt.zip", "/vsizip/{PATH}/N22W160.hgt"},
        {"boulder.asc", ""},
        {"hugo-site.asc", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(kSharedDem) + "/" + c.file;
        // GTEST_SKIP returns from the whole test, so one missing file also drops the cases listed
        // after it.
        if (!Exists(path)) {
            GTEST_SKIP() << "no " << path;
        }
        std::string gdalPath = c.gdalPath;
        // "{PATH}" (6 characters) is replaced by the file's full path, so the zip case becomes
        // "/vsizip/" + path + "/N22W160.hgt".
        const size_t at = gdalPath.find("{PATH}");
        if (at != std::string::npos)
            gdalPath.replace(at, 6, path);
        ExpectSameAsGdal(path, gdalPath.empty() ? path : gdalPath);
    }
}

TEST(PlainRaster, PngHeightmapsReadAsGdalReadsThem)
{
    // 16-bit with the range key HeightmapPng writes, 16-bit plain, 8-bit.
    const int w = 37, h = 23;
    std::vector<uint16_t> wide((size_t)w * h);
    std::vector<unsigned char> narrow((size_t)w * h);
    // Patterns that cover each depth's range: i * 977 wraps past 65535 (i = 68 gives 900), i * 31
    // past 255 (i = 9 gives 23).
    for (int i = 0; i < w * h; i++) {
        wide[i] = (uint16_t)(i * 977 % 65536);
        narrow[i] = (unsigned char)(i * 31 % 256);
    }
    struct Case {
        const char* name;
        const void* pixels;
        int depth;
        const char* key;
        double fullRange;
    } cases[] = {
        {"ranged.png", wide.data(), 16, kHeightRangeKey, 0.0},
        {"wide.png", wide.data(), 16, nullptr, 65535.0},
        {"narrow.png", narrow.data(), 8, nullptr, 255.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string png;
        // Only the ranged case writes the key, with "-12.5 340.25"; without it the full range is
        // the depth's largest value, 65535 or 255, and with it fullRangeHigh is expected to be 0.
        ASSERT_TRUE(EncodePng(c.pixels, w, h, 1, c.depth, false, png, c.key, c.key ? "-12.5 340.25" : nullptr));
        WriteFile(c.name, png);
        ExpectSameAsGdal(c.name, c.name);
        PlainRaster plain;
        std::string reason;
        ASSERT_TRUE(ReadPlainRaster(c.name, kAlwaysFits, plain, reason));
        EXPECT_EQ(plain.fullRangeHigh, c.fullRange);
        if (c.key) {
            EXPECT_EQ(plain.low, -12.5);
            EXPECT_EQ(plain.high, 340.25);
        }
    }
}

TEST(PlainRaster, RefusedWithOneReasonAndNothingKept)
{
    // 50 bytes are five by five 16-bit samples; its name places it at 10 E, 10 N for the memory
    // check and the read at the end. odd.hgt has the same length but no place in its name, and one
    // byte more makes N10E010x.hgt an odd length.
    std::string tile(2 * 5 * 5, '\0');
    WriteFile("N10E010.hgt", tile);
    WriteFile("odd.hgt", std::string(2 * 5 * 5, '\0'));
    WriteFile("N10E010x.hgt", std::string(2 * 5 * 5 + 1, '\0'));
    // Declares 3 x 2 = 6 samples but holds 4; the next file lacks both corner keys, and the one
    // after adds an unknown key.
    WriteFile("short.asc", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n1 2 3 4\n");
    WriteFile("header.asc", "ncols 3\nnrows 2\ncellsize 10\n1 2 3 4 5 6\n");
    WriteFile("unknown.asc", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\ncolour 4\n1 2 3 4 5 6\n");
    WriteFile("not.png", "not a png at all");
    WriteFile("empty.hgt.zip", "PK\x05\x06" + std::string(18, '\0'));
    WriteFile("tile.tif", "II*\0");
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"odd.hgt", "its name does not say where the tile lies (as N44W072.hgt does)"},
        {"N10E010x.hgt", "a length of 51 bytes is not a square tile of 16-bit samples"},
        {"short.asc", "the file ended before its samples did"},
        {"header.asc", "not an Esri ASCII grid (ncols, nrows, xllcorner, yllcorner and cellsize)"},
        {"unknown.asc", "its header has an unknown key colour"},
        {"not.png", "not a PNG"},
        {"empty.hgt.zip", "not a zip archive holding an .hgt tile"},
        {"tile.tif", "this build reads .hgt, .hgt.zip, .asc, .r16 and .png files (no GDAL here)"},
        {"missing.hgt", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PlainRaster plain;
        // Preset so the check below shows a refusal resets the raster instead of leaving earlier
        // fields.
        plain.width = 99;
        std::string reason;
        EXPECT_FALSE(ReadPlainRaster(c.file, kAlwaysFits, plain, reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(plain.width, 0);
        EXPECT_TRUE(plain.value.empty());
    }
    // Too big for memory: asked before anything is allocated.
    PlainRaster plain;
    std::string reason;
    // The memory check refuses here, before any samples are allocated.
    EXPECT_FALSE(ReadPlainRaster("N10E010.hgt", [](int, int) { return false; }, plain, reason));
    EXPECT_EQ(reason, "its samples need more memory than there is");
    ASSERT_TRUE(ReadPlainRaster("N10E010.hgt", kAlwaysFits, plain, reason)) << reason;
    EXPECT_EQ(plain.width, 5);
    // Five samples over one degree are 0.25 degrees apart, so the first column's centre at 10 puts
    // the west edge at 9.875; likewise the top edge is 11.125.
    EXPECT_NEAR(plain.geoTransform[0], 10 - 0.125, 1e-12); // cell centres on the whole degrees
    EXPECT_NEAR(plain.geoTransform[3], 11 + 0.125, 1e-12);
}
