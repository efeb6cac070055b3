// terrain.import without GDAL (terrain_import_plain, the browser build's
// import) goes through the same steps after reading as the desktop's: the
// no-data outside a survey is marked and never filled into the data, the
// holes inside it are, and the real files give the figures GDAL's import
// gives (tests/terrain/ImportTest.cpp, SharedRealFiles). What needs GDAL (a
// mosaic, a drape) is refused with one reason.
#include "terrain/Drape.h"
#include "terrain/Import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const kSharedDem = "/work/shared/data/dem";

// The island of tests/terrain/ImportTest.cpp: 33 x 17 samples, 4 grid cells
// to a file cell at 129, a hole of 4 x 3 inside.
bool OffTheIsland(int r, int c) { return std::pow((c - 16) / 15.5, 2) + std::pow((r - 8) / 8.2, 2) > 1.0; }
bool InTheHole(int r, int c) { return r >= 7 && r <= 9 && c >= 14 && c <= 17; }

void WriteIslandAsc(const std::string& name)
{
    std::string text = "ncols 33\nnrows 17\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n";
    for (int r = 0; r < 17; r++) {
        for (int c = 0; c < 33; c++)
            text += OffTheIsland(r, c) || InTheHole(r, c) ? std::string("-9999 ")
                                                          : std::to_string(1000 + 3 * r + 2 * c) + " ";
        text += "\n";
    }
    FILE* f = fopen(name.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

TEST(PlainImport, NoDataAroundASurveyIsOutsideTheData)
{
    WriteIslandAsc("island.asc");
    long long off = 0;
    for (int r = 0; r < 17; r++)
        for (int c = 0; c < 33; c++)
            off += OffTheIsland(r, c);
    ImportReport report;
    std::string reason;
    std::unique_ptr<Terrain> t = ImportTerrain("island.asc", 129, 1.0f, report, reason);
    ASSERT_TRUE(t) << reason;
    EXPECT_EQ(report.voidsFilled, 12);
    EXPECT_EQ(report.voidsOutside, off);
    for (int r = 0; r < 17; r++)
        for (int c = 0; c < 33; c++)
            EXPECT_EQ(t->OutsideData(4 * c, 4 * r), OffTheIsland(r, c)) << "file sample " << r << ", " << c;
    // The hole takes values between its edges; the outside, never drawn,
    // values that continue the survey (not the nodata value).
    const double scale = 512.0 / 320.0;
    for (int r = 7; r <= 9; r++)
        for (int c = 14; c <= 17; c++)
            EXPECT_NEAR(t->At(4 * r, 4 * c).height / scale, 1000 + 3 * r + 2 * c, 12.0) << r << " " << c;
    EXPECT_GT(t->At(0, 0).height / scale, 900.0);
}

// The real files GDAL's import is tested with, but for the GeoTIFF.
TEST(PlainImport, SharedRealFilesAsGdalImportsThem)
{
    struct stat st;
    if (stat(kSharedDem, &st) != 0)
        GTEST_SKIP() << kSharedDem << " is absent: the real elevation files were not tested";
    struct Row { const char* file; int w, h; double lowest, highest; long long voids, outside; int size; };
    const Row rows[] = {
        {"N44W072.hgt", 1201, 1201, 115, 1908, 0, 0, 2049},
        {"N22W160.hgt.zip", 1201, 1201, -34, 1579, 4279, 0, 2049},
        {"boulder.asc", 240, 144, 1943, 3286, 0, 0, 257},
        {"hugo-site.asc", 76, 55, 1660, 1711, 0, 2028, 129}, // a survey's outline in a rectangle of no data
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
        EXPECT_EQ(report.voidsOutside, row.outside);
        EXPECT_EQ(t->size, row.size);
        EXPECT_TRUE(report.georeferenced);
        EXPECT_EQ(t->outside.empty(), row.outside == 0);
    }
}

TEST(PlainImport, WhatNeedsGdalIsRefusedWithOneReason)
{
    WriteIslandAsc("a.asc");
    WriteIslandAsc("b.asc");
    mkdir("tiles", 0755);
    const std::string mosaic =
        "this build imports one file at a time (several files or a folder make a mosaic, which needs GDAL)";
    struct Row { std::vector<std::string> words; std::string reason; };
    const Row rows[] = {
        {{"a.asc", "b.asc"}, mosaic},
        {{"tiles"}, mosaic},
        {{"tile.tif"}, "this build reads .hgt, .hgt.zip, .asc, .r16 and .png files (no GDAL here)"},
    };
    WriteIslandAsc("tile.tif");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words[0]);
        ImportReport report;
        std::string reason;
        EXPECT_FALSE(ImportTerrain(row.words, 129, 1.0f, report, reason));
        EXPECT_EQ(reason, row.reason);
    }

    ImportReport report;
    std::string reason;
    std::unique_ptr<Terrain> t = ImportTerrain("a.asc", 129, 1.0f, report, reason);
    ASSERT_TRUE(t) << reason;
    DrapeImage image;
    EXPECT_FALSE(ReadDrape("a.asc", *t, 4096, image, reason));
    EXPECT_EQ(reason, "draping an image needs GDAL, which this build is without");
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(image.rgba.empty());
}

} // namespace
