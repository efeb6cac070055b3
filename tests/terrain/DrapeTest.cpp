// Images over an imported terrain (ReadDrape): a checkerboard of known
// corners lands on the samples it names, in the terrain's reference system
// and warped from another; half an image covers half the samples, the rest
// white; colour tables, grey and RGBA are read; bad files are refused.
#include "terrain/Drape.h"
#include "terrain/Import.h"
#include "terrain/TerrainColors.h"
#include "tests/common/GeoFixtures.h"

#include <gdal.h>
#include <gdal_utils.h>
#include <cpl_conv.h>
#include <ogr_srs_api.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Squares of 80 m (8 samples), red and blue, from (500000, 4000000): the
// terrain's north-west corner; 5 m pixels.
void Checker(int x, int y, unsigned char* rgb)
{
    const bool red = ((x / 16) + (y / 16)) % 2 == 0;
    rgb[0] = red ? 255 : 0;
    rgb[1] = 0;
    rgb[2] = red ? 0 : 255;
}

std::unique_ptr<Terrain> ImportFile(const std::string& name, int n)
{
    ImportReport report;
    std::string reason;
    std::unique_ptr<Terrain> t = ImportTerrain(name, n, 1.0f, report, reason);
    EXPECT_TRUE(t) << reason;
    return t;
}

// The texel the drawing samples at grid sample (r, c).
const unsigned char* TexelAt(const DrapeImage& image, const Terrain& t, int r, int c)
{
    const double s = c * t.spacing * image.sScale + image.sOffset, u = r * t.spacing * image.tScale + image.tOffset;
    const int x = std::min(image.width - 1, (int)(s * image.width)), y = std::min(image.height - 1, (int)(u * image.height));
    return &image.rgba[((size_t)y * image.width + x) * 4];
}

// Samples more than one sample from a square's edge: the square's colour.
void ExpectCheckerLands(const DrapeImage& image, const Terrain& t)
{
    int checked = 0, wrong = 0;
    for (int r = 0; r < t.dataRows; r++)
        for (int c = 0; c < t.dataColumns; c++) {
            // Sample centres at 500005 + 10 c, 3999995 - 10 r: metres into the board.
            const double east = 5.0 + 10.0 * c, south = 5.0 + 10.0 * r;
            const double inX = std::fmod(east, 80.0), inY = std::fmod(south, 80.0);
            if (inX < 10.0 || inX > 70.0 || inY < 10.0 || inY > 70.0)
                continue;
            const bool red = ((int)(east / 80.0) + (int)(south / 80.0)) % 2 == 0;
            const unsigned char* p = TexelAt(image, t, r, c);
            checked++;
            if (red ? !(p[0] > 200 && p[2] < 55) : !(p[2] > 200 && p[0] < 55))
                wrong++;
        }
    EXPECT_GT(checked, 4000);
    EXPECT_EQ(wrong, 0);
}

} // namespace

// The board in the terrain's own system and warped to geographic degrees:
// each square's colour on the samples inside it.
TEST(Drape, CheckerboardLandsOnItsSamples)
{
    WriteTerrainTiff("ground.tif", 129);
    std::unique_ptr<Terrain> t = ImportFile("ground.tif", 129);
    ASSERT_TRUE(t);
    WriteImageTiff("board.tif", 258, 258, 500000.0, 4000000.0, 5.0, Checker, UtmWkt());
    // The same board in latitude and longitude.
    GDALDatasetH board = GDALOpen("board.tif", GA_ReadOnly);
    char* words[] = {(char*)"-t_srs", (char*)"EPSG:4326", (char*)"-r", (char*)"near", nullptr};
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(words, nullptr);
    GDALClose(GDALWarp("degrees.tif", nullptr, 1, &board, options, nullptr));
    GDALWarpAppOptionsFree(options);
    GDALClose(board);
    struct Row { const char* file; bool warped; };
    for (const Row& row : {Row{"board.tif", false}, Row{"degrees.tif", true}}) {
        SCOPED_TRACE(row.file);
        DrapeImage image;
        std::string reason;
        ASSERT_TRUE(ReadDrape(row.file, *t, 16384, image, reason)) << reason;
        EXPECT_EQ(image.warped, row.warped);
        EXPECT_EQ(image.coveredSamples, 129 * 129);
        ExpectCheckerLands(image, *t);
    }
    // The board's own 5 m pixels: two texels a sample.
    DrapeImage image;
    std::string reason;
    ASSERT_TRUE(ReadDrape("board.tif", *t, 16384, image, reason));
    EXPECT_EQ(image.width, 258);
    EXPECT_EQ(image.height, 258);
    ASSERT_TRUE(ReadDrape("board.tif", *t, 129, image, reason)); // a small largest texture
    EXPECT_EQ(image.width, 129);
    ExpectCheckerLands(image, *t);
}

// An image over the west half: those samples covered, the east ones not;
// their texels take the palette's colour of their sample.
TEST(Drape, HalfAnImageCoversHalfTheSamples)
{
    WriteTerrainTiff("ground.tif", 129);
    std::unique_ptr<Terrain> t = ImportFile("ground.tif", 129);
    ASSERT_TRUE(t);
    // 64 columns of 10 m: samples 0 .. 63.
    WriteImageTiff("west.tif", 64, 129, 500000.0, 4000000.0, 10.0,
                   [](int, int, unsigned char* rgb) { rgb[0] = 200, rgb[1] = 30, rgb[2] = 40; }, UtmWkt());
    DrapeImage image;
    std::string reason;
    ASSERT_TRUE(ReadDrape("west.tif", *t, 16384, image, reason)) << reason;
    EXPECT_EQ(image.coveredSamples, 64 * 129);
    ComputeColors(*t, ColorMode::Drape, nullptr);
    FillUncovered(*t, image.width, image.height, image.texelsPerSample, image.texelCovered, image.rgba.data());
    for (int r : {0, 64, 128})
        for (int c : {0, 30, 62, 66, 100, 128}) {
            SCOPED_TRACE(std::to_string(r) + " " + std::to_string(c));
            const unsigned char* p = TexelAt(image, *t, r, c);
            const Vec3 tint = TintColor(t->tint, t->At(r, c).height, t->At(r, c).normal);
            const int expected[3] = {c < 64 ? 200 : (int)(tint.x * 255 + 0.5f), c < 64 ? 30 : (int)(tint.y * 255 + 0.5f),
                                     c < 64 ? 40 : (int)(tint.z * 255 + 0.5f)};
            EXPECT_NEAR(p[0], expected[0], 2);
            EXPECT_NEAR(p[1], expected[1], 2);
            EXPECT_NEAR(p[2], expected[2], 2);
        }
}

// Grey, RGBA (its alpha: where it lies), one band with a colour table,
// 16-bit grey (scaled from its range into bytes), and an image with a
// geotransform but no reference system (taken to be in the terrain's).
TEST(Drape, BandLayoutsAreRead)
{
    WriteTerrainTiff("ground.tif", 129);
    std::unique_ptr<Terrain> t = ImportFile("ground.tif", 129);
    ASSERT_TRUE(t);
    const std::string wkt = UtmWkt();
    const double gt[6] = {500000.0, 10.0, 0.0, 4000000.0, 0.0, -10.0};
    auto create = [&](const char* name, int bands) {
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), name, 129, 129, bands, GDT_Byte, nullptr);
        GDALSetGeoTransform(ds, (double*)gt);
        GDALSetProjection(ds, wkt.c_str());
        return ds;
    };
    std::vector<unsigned char> plane(129 * 129);
    GDALDatasetH grey = create("grey.tif", 1);
    std::fill(plane.begin(), plane.end(), 90);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(grey, 1), GF_Write, 0, 0, 129, 129, plane.data(), 129, 129, GDT_Byte, 0, 0), CE_None);
    GDALClose(grey);
    GDALDatasetH rgba = create("rgba.tif", 4);
    GDALSetRasterColorInterpretation(GDALGetRasterBand(rgba, 4), GCI_AlphaBand);
    for (int b = 1; b <= 4; b++) {
        for (int i = 0; i < 129 * 129; i++)
            plane[i] = b == 4 ? (i % 129 < 64 ? 255 : 0) : (unsigned char)(b * 60);
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(rgba, b), GF_Write, 0, 0, 129, 129, plane.data(), 129, 129, GDT_Byte, 0, 0), CE_None);
    }
    GDALClose(rgba);
    GDALDatasetH paletted = create("paletted.tif", 1);
    GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
    const GDALColorEntry entries[2] = {{10, 20, 30, 255}, {250, 200, 150, 255}};
    GDALSetColorEntry(table, 0, &entries[0]);
    GDALSetColorEntry(table, 1, &entries[1]);
    GDALSetRasterColorTable(GDALGetRasterBand(paletted, 1), table);
    GDALDestroyColorTable(table);
    std::fill(plane.begin(), plane.end(), 1);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(paletted, 1), GF_Write, 0, 0, 129, 129, plane.data(), 129, 129, GDT_Byte, 0, 0), CE_None);
    GDALClose(paletted);
    GDALDatasetH wide = GDALCreate(GDALGetDriverByName("GTiff"), "wide.tif", 129, 129, 1, GDT_UInt16, nullptr);
    GDALSetGeoTransform(wide, (double*)gt);
    GDALSetProjection(wide, wkt.c_str());
    std::vector<unsigned short> ramp(129 * 129);
    for (int i = 0; i < 129 * 129; i++)
        ramp[i] = (unsigned short)(1000 + 100 * (i % 129)); // 1000 .. 13800 west to east
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(wide, 1), GF_Write, 0, 0, 129, 129, ramp.data(), 129, 129, GDT_UInt16, 0, 0), CE_None);
    GDALClose(wide);
    WriteImageTiff("nocrs.tif", 129, 129, 500000.0, 4000000.0, 10.0,
                   [](int, int, unsigned char* rgb) { rgb[0] = 30, rgb[1] = 140, rgb[2] = 70; }, "");
    struct Row { const char* file; int r, g, b; long long covered; };
    const Row rows[] = {
        {"wide.tif", 40, 40, 40, 129 * 129}, // column 20 of 0 .. 128: 20 / 128 of 255
        {"nocrs.tif", 30, 140, 70, 129 * 129},
        {"grey.tif", 90, 90, 90, 129 * 129},
        {"rgba.tif", 60, 120, 180, 64 * 129},
        {"paletted.tif", 250, 200, 150, 129 * 129},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        DrapeImage image;
        std::string reason;
        ASSERT_TRUE(ReadDrape(row.file, *t, 16384, image, reason)) << reason;
        EXPECT_EQ(image.coveredSamples, row.covered);
        const unsigned char* p = TexelAt(image, *t, 60, 20);
        EXPECT_NEAR(p[0], row.r, 1);
        EXPECT_NEAR(p[1], row.g, 1);
        EXPECT_NEAR(p[2], row.b, 1);
    }
}

// Each refusal says why; the image is left empty.
TEST(Drape, BadFilesAreRefused)
{
    WriteTerrainTiff("ground.tif", 129);
    std::unique_ptr<Terrain> t = ImportFile("ground.tif", 129);
    ASSERT_TRUE(t);
    FILE* f = fopen("notes.txt", "w");
    fputs("not an image\n", f);
    fclose(f);
    const Colours grey = [](int, int, unsigned char* rgb) { rgb[0] = rgb[1] = rgb[2] = 128; };
    WriteImageTiff("far.tif", 50, 50, 600000.0, 4000000.0, 10.0, grey, UtmWkt());
    GDALDatasetH plain = GDALCreate(GDALGetDriverByName("GTiff"), "plain.tif", 8, 8, 3, GDT_Byte, nullptr);
    GDALClose(plain);
    Terrain generated(129);
    struct Row { const char* file; const Terrain* terrain; const char* reason; };
    const Row rows[] = {
        {"nosuch.tif", t.get(), "No such file or directory"},
        {"notes.txt", t.get(), "not an image that GDAL reads"},
        {"plain.tif", t.get(), "it has no georeference (a GeoTIFF, or a world file or .aux.xml beside the image)"},
        {"far.tif", t.get(), "it does not cover the terrain"},
        {"far.tif", &generated, "the terrain has no georeference to drape it by (import a georeferenced "
                                "elevation file first)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        DrapeImage image;
        std::string reason;
        EXPECT_FALSE(ReadDrape(row.file, *row.terrain, 16384, image, reason));
        EXPECT_EQ(reason, row.reason);
        EXPECT_TRUE(image.rgba.empty());
        EXPECT_TRUE(image.texelCovered.empty());
    }
}
