// Elevation files into a terrain: every format from a small fixture the test
// writes itself (GDAL writes the GeoTIFF, libpng the PNGs, the rest by hand),
// sizes, orientation, heights at known samples, voids, export -> import
// round trips, and the real files in ../shared/data/dem when present.
#include "terrain/Export.h"
#include "terrain/Import.h"
#include "terrain/Png.h"
#include "tests/terrain/TerrainTestUtil.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const kSharedDem = "/work/shared/data/dem";

// A fixture: value(r, c) with row 0 the north edge; NaN: a void.
typedef std::function<float(int r, int c)> Values;

void WriteBytes(const std::string& name, const std::string& bytes)
{
    FILE* f = fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// 10 m cells far from any degree-like coordinate, Int16, nodata -9999.
void WriteGeoTiff(const std::string& name, int w, int h, const Values& value)
{
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), name.c_str(), w, h, 1, GDT_Int16, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {500000.0, 10.0, 0.0, 4000000.0, 0.0, -10.0};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(band, -9999.0);
    std::vector<short> samples;
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++)
            samples.push_back(std::isnan(value(r, c)) ? -9999 : (short)value(r, c));
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, w, h, samples.data(), w, h, GDT_Int16, 0, 0), CE_None);
    GDALClose(ds);
}

// Esri ASCII grid, 10 m cells, NODATA_value -9999.
void WriteAsc(const std::string& name, int w, int h, const Values& value)
{
    std::string text = "ncols " + std::to_string(w) + "\nnrows " + std::to_string(h) +
                       "\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n";
    for (int r = 0; r < h; r++) {
        for (int c = 0; c < w; c++)
            text += (std::isnan(value(r, c)) ? std::string("-9999") : std::to_string(value(r, c))) + " ";
        text += "\n";
    }
    WriteBytes(name, text);
}

// A 3" SRTM tile: 1201 x 1201 big-endian signed 16-bit, void -32768.
void WriteHgt(const std::string& name, int w, int h, const Values& value)
{
    std::string bytes;
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            const int v = std::isnan(value(r, c)) ? -32768 : (int)value(r, c);
            bytes.push_back((char)((v >> 8) & 0xff));
            bytes.push_back((char)(v & 0xff));
        }
    WriteBytes(name, bytes);
}

void WriteR16(const std::string& name, int w, int h, const Values& value)
{
    std::string bytes;
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            const int v = (int)value(r, c);
            bytes.push_back((char)(v & 0xff));
            bytes.push_back((char)(v >> 8));
        }
    WriteBytes(name, bytes);
}

void WritePng(const std::string& name, int w, int h, const Values& value, int bitDepth)
{
    std::vector<unsigned char> bytes;
    std::vector<uint16_t> words;
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            bytes.push_back((unsigned char)value(r, c));
            words.push_back((uint16_t)value(r, c));
        }
    std::string png;
    ASSERT_TRUE(EncodePng(bitDepth == 8 ? (const void*)bytes.data() : (const void*)words.data(), w, h, 1,
                          bitDepth, false, png));
    WriteBytes(name, png);
}

float Sample(int r, int c) { return (float)(100 + 10 * r + c); }

bool SharedDataPresent()
{
    struct stat st;
    return stat(kSharedDem, &st) == 0;
}

} // namespace

// One table over the formats. A 5 x 3 raster (the r16 must be square: 3 x 3)
// of 100 + 10 r + c: its larger side spans the grid's 128 cells, row 0 (the
// north edge) is grid row 0, and the samples beyond the data are the lowest.
TEST(Import, EveryFormatSizesOrientationAndHeights)
{
    struct Row {
        const char* file;
        std::function<void(const std::string&, int, int, const Values&)> write;
        int w, h;
        bool georeferenced;
        double unitsPerValue; // heights: (value - 0) times this
    };
    const double metres = 512.0 / 40.0; // 10 m cells, 40 m the larger extent
    const Row rows[] = {
        {"grid.tif", WriteGeoTiff, 5, 3, true, metres},
        {"grid.asc", WriteAsc, 5, 3, true, metres},
        {"grid8.png", [](const std::string& n, int w, int h, const Values& v) { WritePng(n, w, h, v, 8); }, 5, 3,
         false, 64.0 / 255.0},
        {"grid16.png", [](const std::string& n, int w, int h, const Values& v) { WritePng(n, w, h, v, 16); }, 5,
         3, false, 64.0 / 65535.0},
        {"grid.r16", WriteR16, 3, 3, false, 64.0 / 65535.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        row.write(row.file, row.w, row.h, Sample);
        ImportReport report;
        std::string reason;
        std::unique_ptr<Terrain> t = ImportTerrain(row.file, 0, 1.0f, report, reason);
        ASSERT_TRUE(t) << reason;
        EXPECT_EQ(t->size, 129); // the smallest size at least the larger side
        EXPECT_EQ(report.width, row.w);
        EXPECT_EQ(report.height, row.h);
        EXPECT_EQ(report.georeferenced, row.georeferenced);
        EXPECT_EQ(report.lowest, 100.0);
        EXPECT_EQ(report.highest, Sample(row.h - 1, row.w - 1));
        EXPECT_EQ(report.voidsFilled, 0);
        const int lastColumn = row.w - 1, cellsPerSample = 128 / lastColumn;
        const int dataRows = (row.h - 1) * cellsPerSample + 1;
        EXPECT_EQ(report.dataColumns, 129);
        EXPECT_EQ(report.dataRows, dataRows);
        struct Known { int gridRow, gridColumn; float value; };
        const Known known[] = {
            {0, 0, Sample(0, 0)},                                   // north-west
            {0, 128, Sample(0, lastColumn)},                        // north-east
            {dataRows - 1, 0, Sample(row.h - 1, 0)},                // south-west
            {cellsPerSample, cellsPerSample, Sample(1, 1)},         // a file sample
            {cellsPerSample / 2, 0, (Sample(0, 0) + Sample(1, 0)) / 2}, // between rows: bilinear
        };
        for (const Known& k : known)
            EXPECT_NEAR(t->At(k.gridRow, k.gridColumn).height, k.value * row.unitsPerValue, 1e-3)
                << "grid row " << k.gridRow << " column " << k.gridColumn;
        if (dataRows < 129) {
            EXPECT_FLOAT_EQ(t->At(128, 128).height, (float)(100 * row.unitsPerValue)) << "beyond the data";
        }
        EXPECT_TRUE(t->normalsValid);
        EXPECT_FALSE(ActiveSamples(*t).empty());
    }
}

// verticalScale multiplies the heights, and N picks the grid's side.
TEST(Import, VerticalScaleAndSize)
{
    WriteAsc("grid.asc", 5, 3, Sample);
    ImportReport report;
    std::string reason;
    std::unique_ptr<Terrain> t = ImportTerrain("grid.asc", 1025, 2.5f, report, reason);
    ASSERT_TRUE(t) << reason;
    EXPECT_EQ(t->size, 1025);
    EXPECT_EQ(report.dataRows, 513);
    EXPECT_NEAR(t->At(512, 1024).height, Sample(2, 4) * 512.0 / 40.0 * 2.5, 1e-2);
}

// A raster that is not square: the terrain knows where its data ends, and
// the normals of a tilted plane are the plane's up to that edge (the lowest
// height past it, which the heightmap keeps, is no cliff they lean towards).
TEST(Import, DataEdgeOfARasterThatIsNotSquare)
{
    struct Row { int w, h, columns, rows; };
    const Row rows[] = {{65, 20, 129, 39}, {12, 45, 33, 129}};
    for (const Row& r : rows) {
        WriteAsc("plane.asc", r.w, r.h, [](int row, int c) { return (float)(200 + 3 * row - 2 * c); });
        ImportReport report;
        std::string reason;
        std::unique_ptr<Terrain> t = ImportTerrain("plane.asc", 129, 1.0f, report, reason);
        ASSERT_TRUE(t) << reason;
        EXPECT_EQ(t->dataColumns, r.columns) << r.w << " x " << r.h;
        EXPECT_EQ(t->dataRows, r.rows) << r.w << " x " << r.h;
        const Vec3 want = t->At(r.rows / 2, r.columns / 2).normal;
        for (int row = 0; row < t->dataRows; row++)
            for (int c = 0; c < t->dataColumns; c++) {
                const Vec3& n = t->At(row, c).normal;
                ASSERT_NEAR(n.x, want.x, 1e-4f) << r.w << " x " << r.h << ", sample " << row << ", " << c;
                ASSERT_NEAR(n.y, want.y, 1e-4f) << r.w << " x " << r.h << ", sample " << row << ", " << c;
                ASSERT_NEAR(n.z, want.z, 1e-4f) << r.w << " x " << r.h << ", sample " << row << ", " << c;
            }
        EXPECT_FLOAT_EQ(t->At(128, 128).height, (float)report.lowest * t->At(0, 0).height / 200.0f)
            << "past the data: the lowest height";
    }
}

// A void region in a slope is filled between its edges: no pit towards the
// nodata value and no spike, and the fill stays close to the slope.
TEST(Import, VoidsFilledWithoutSpikesOrPits)
{
    const Values slope = [](int r, int c) {
        const bool hole = r >= 10 && r < 16 && c >= 20 && c < 27;
        return hole || (r == 0 && c == 0) ? NAN : (float)(1000 + 3 * r + 2 * c);
    };
    struct Row {
        const char* file;
        std::function<void(const std::string&, int, int, const Values&)> write;
        int w, h;
        double unitsPerMetre;
    };
    const Row rows[] = {{"slope.asc", WriteAsc, 40, 30, 512.0 / 390.0},
                        {"slope.tif", WriteGeoTiff, 40, 30, 512.0 / 390.0},
                        {"N10E020.hgt", WriteHgt, 1201, 1201, 512.0 / 110574.0}}; // 1 degree of latitude
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        row.write(row.file, row.w, row.h, slope);
        ImportReport report;
        std::string reason;
        std::unique_ptr<Terrain> t = ImportTerrain(row.file, 129, 1.0f, report, reason);
        ASSERT_TRUE(t) << reason;
        EXPECT_EQ(report.voidsFilled, 6 * 7 + 1);
        EXPECT_EQ(report.lowest, 1002); // the valid values only
        const double perMetre = row.unitsPerMetre;
        float low = t->At(0, 0).height, high = low;
        for (const TerrainVertex& v : t->grid) {
            low = std::min(low, v.height);
            high = std::max(high, v.height);
        }
        const double highest = 1000 + 3 * (row.h - 1) + 2 * (row.w - 1);
        EXPECT_GE(low, 1002 * perMetre * 0.9999);
        EXPECT_LE(high, highest * perMetre * 1.0001);
    }
    // The fill against the slope, in file samples: imported at a size where
    // grid samples fall on file samples (40 x 30 -> 39 cells of 128 do not;
    // 33 x 17 -> 128 / 32 = 4 grid cells per file cell).
    const Values small = [](int r, int c) {
        return r >= 6 && r < 11 && c >= 12 && c < 19 ? NAN : (float)(1000 + 3 * r + 2 * c);
    };
    WriteAsc("hole.asc", 33, 17, small);
    ImportReport report;
    std::string reason;
    std::unique_ptr<Terrain> t = ImportTerrain("hole.asc", 129, 1.0f, report, reason);
    ASSERT_TRUE(t) << reason;
    const double scale = 512.0 / 320.0;
    for (int r = 6; r < 11; r++)
        for (int c = 12; c < 19; c++)
            EXPECT_NEAR(t->At(4 * r, 4 * c).height / scale, 1000 + 3 * r + 2 * c, 12.0) << r << " " << c;
}

// A PNG that terrain.export wrote carries its heights: imported at its own
// size it gives the grid back within one 16-bit step of its range.
TEST(Import, ExportedPngRoundTrips)
{
    for (int n : {129, 1025}) {
        Terrain original(n);
        ASSERT_TRUE(original.GenerateFromSeed(5, 10.0f, 100.0f, 2.5f));
        std::string png;
        ASSERT_TRUE(HeightmapPng(original, png));
        WriteBytes("round.png", png);
        ImportReport report;
        std::string reason;
        std::unique_ptr<Terrain> back = ImportTerrain("round.png", 0, 1.0f, report, reason);
        ASSERT_TRUE(back) << reason;
        ASSERT_EQ(back->size, n);
        const HeightRange range = HeightRangeOf(original);
        EXPECT_NEAR(report.lowest, range.min, 1e-3);
        EXPECT_NEAR(report.highest, range.max, 1e-3);
        const double step = ((double)range.max - range.min) / 65535.0;
        double worst = 0.0;
        for (int r = 0; r < n; r++)
            for (int c = 0; c < n; c++)
                worst = std::max(worst, std::fabs((double)back->At(r, c).height - original.At(r, c).height));
        EXPECT_LE(worst, step) << "size " << n;
    }
}

// The files in ../shared/data/dem, with the facts of its README.
TEST(Import, SharedRealFiles)
{
    if (!SharedDataPresent())
        GTEST_SKIP() << kSharedDem << " is absent: the real elevation files were not tested";
    struct Row { const char* file; int w, h; double lowest, highest; long long voids; int size; };
    const Row rows[] = {
        {"N44W072.hgt", 1201, 1201, 115, 1908, 0, 2049},
        {"N22W160.hgt.zip", 1201, 1201, -34, 1579, 4279, 2049},
        {"fort-worth.tif", 367, 359, 147, 298, 0, 513},
        {"boulder.asc", 240, 144, 1943, 3286, 0, 257},
        {"hugo-site.asc", 76, 55, 1660, 1711, 2028, 129},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        ImportReport report;
        std::string reason;
        std::unique_ptr<Terrain> t =
            ImportTerrain(std::string(kSharedDem) + "/" + row.file, 0, 1.0f, report, reason);
        ASSERT_TRUE(t) << reason;
        EXPECT_EQ(report.width, row.w);
        EXPECT_EQ(report.height, row.h);
        EXPECT_NEAR(report.lowest, row.lowest, 0.5);
        EXPECT_NEAR(report.highest, row.highest, 0.5);
        EXPECT_EQ(report.voidsFilled, row.voids);
        EXPECT_EQ(t->size, row.size);
        EXPECT_TRUE(report.georeferenced);
        EXPECT_TRUE(AllFinite(*t));
    }
}
