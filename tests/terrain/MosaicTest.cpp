// Mosaics of elevation tiles: pieces of a real tile cut by GDAL's
// gdal_translate (its library call) and imported as several files, a
// folder and a virtual raster give the whole tile's heights; gaps are
// filled and counted; the later tile wins where they overlap; tiles of
// another reference system or none GDAL reads are refused by name.
#include "terrain/Export.h"
#include "terrain/Import.h"
#include "tests/terrain/TerrainTestUtil.h"

#include <gdal.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string kTile = "/work/shared/data/dem/fort-worth.tif"; // 367 x 359, 3" cells

bool TilePresent()
{
    struct stat st;
    return stat(kTile.c_str(), &st) == 0;
}

// gdal_translate SOURCE DEST with the words given.
void Translate(const std::string& source, const std::string& dest, std::vector<std::string> words)
{
    GDALAllRegister();
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    GDALDatasetH in = GDALOpen(source.c_str(), GA_ReadOnly);
    ASSERT_NE(in, nullptr) << source;
    GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
    GDALDatasetH out = GDALTranslate(dest.c_str(), in, options, nullptr);
    GDALTranslateOptionsFree(options);
    ASSERT_NE(out, nullptr) << dest;
    GDALClose(out);
    GDALClose(in);
}

// A piece of the tile: columns x .. x + w - 1, rows y .. y + h - 1.
void Piece(const std::string& dest, int x, int y, int w, int h, std::vector<std::string> more = {})
{
    std::vector<std::string> words = {"-srcwin", std::to_string(x), std::to_string(y), std::to_string(w),
                                      std::to_string(h)};
    words.insert(words.end(), more.begin(), more.end());
    Translate(kTile, dest, words);
}

// gdalbuildvrt DEST FILES...
void BuildVrt(const std::string& dest, const std::vector<std::string>& files)
{
    std::vector<const char*> names;
    for (const std::string& f : files)
        names.push_back(f.c_str());
    GDALDatasetH vrt = GDALBuildVRT(dest.c_str(), (int)names.size(), nullptr, names.data(), nullptr, nullptr);
    ASSERT_NE(vrt, nullptr);
    GDALClose(vrt);
}

std::unique_ptr<Terrain> Import(const std::vector<std::string>& paths, ImportReport& report, std::string& reason)
{
    return ImportTerrain(paths, 513, 1.0f, report, reason);
}

// The largest height difference between two terrains of one size.
double LargestDifference(const Terrain& a, const Terrain& b)
{
    double most = 0.0;
    for (size_t i = 0; i < a.grid.size(); i++)
        most = std::max(most, (double)std::fabs(a.grid[i].height - b.grid[i].height));
    return most;
}

} // namespace

// Four pieces, abutting or overlapping, as files, a folder and a .vrt:
// the whole tile's samples, so its heights.
TEST(Mosaic, PiecesGiveTheWholeTile)
{
    if (!TilePresent())
        GTEST_SKIP() << kTile << " is absent";
    ImportReport whole;
    std::string reason;
    std::unique_ptr<Terrain> reference = Import({kTile}, whole, reason);
    ASSERT_TRUE(reference) << reason;

    ASSERT_EQ(mkdir("tiles", 0755), 0);
    Piece("tiles/a.tif", 0, 0, 184, 180);
    Piece("tiles/b.tif", 184, 0, 183, 180);
    Piece("tiles/c.tif", 0, 180, 184, 179);
    Piece("tiles/d.tif", 184, 180, 183, 179);
    Piece("o1.tif", 0, 0, 250, 200); // overlapping: the same samples where they meet
    Piece("o2.tif", 150, 0, 217, 359);
    Piece("o3.tif", 0, 150, 200, 209);
    const std::vector<std::string> abutting = {"tiles/a.tif", "tiles/b.tif", "tiles/c.tif", "tiles/d.tif"};
    BuildVrt("tiles.vrt", abutting);
    struct Row { const char* what; std::vector<std::string> paths; size_t sources; };
    const Row rows[] = {
        {"four files", abutting, 4},
        {"a folder", {"tiles"}, 4},
        {"a folder with a slash", {"tiles/"}, 4},
        {"a .vrt", {"tiles.vrt"}, 1},
        {"overlapping files", {"o1.tif", "o2.tif", "o3.tif"}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ImportReport report;
        std::unique_ptr<Terrain> t = Import(row.paths, report, reason);
        ASSERT_TRUE(t) << reason;
        EXPECT_EQ(report.width, 367);
        EXPECT_EQ(report.height, 359);
        EXPECT_EQ(report.voidsFilled, 0);
        EXPECT_EQ(report.sources.size(), row.sources);
        EXPECT_EQ(t->dataColumns, reference->dataColumns);
        EXPECT_EQ(t->dataRows, reference->dataRows);
        EXPECT_LT(LargestDifference(*t, *reference), 1e-3);
        EXPECT_EQ(t->datum.crsX0, reference->datum.crsX0);
        EXPECT_EQ(t->datum.crsY0, reference->datum.crsY0);
    }
}

// Two tiles 50 columns apart: the gap is voids, filled and counted, with
// heights between its edges'.
TEST(Mosaic, GapBetweenTilesIsFilled)
{
    if (!TilePresent())
        GTEST_SKIP() << kTile << " is absent";
    Piece("west.tif", 0, 0, 150, 359);
    Piece("east.tif", 200, 0, 167, 359);
    ImportReport report;
    std::string reason;
    std::unique_ptr<Terrain> t = Import({"west.tif", "east.tif"}, report, reason);
    ASSERT_TRUE(t) << reason;
    EXPECT_EQ(report.width, 367);
    EXPECT_EQ(report.voidsFilled, 50 * 359);
    EXPECT_TRUE(AllFinite(*t));
    EXPECT_GE(report.lowest, 140.0); // the gap's zero or nodata never counted as a height
}

// Where tiles overlap the later file's samples are taken.
TEST(Mosaic, LaterFileWins)
{
    if (!TilePresent())
        GTEST_SKIP() << kTile << " is absent";
    Piece("whole.tif", 0, 0, 367, 359);
    // The north-west quarter raised by 1000 m.
    Piece("raised.tif", 0, 0, 184, 180, {"-scale", "0", "1000", "1000", "2000"});
    struct Row { std::vector<std::string> paths; double northWest; };
    const Row rows[] = {{{"whole.tif", "raised.tif"}, 1000.0}, {{"raised.tif", "whole.tif"}, 0.0}};
    ImportReport report;
    std::string reason;
    std::unique_ptr<Terrain> reference = Import({"whole.tif"}, report, reason);
    ASSERT_TRUE(reference) << reason;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.paths[0]);
        std::unique_ptr<Terrain> t = Import(row.paths, report, reason);
        ASSERT_TRUE(t) << reason;
        const double metres = (t->At(10, 10).height - reference->At(10, 10).height) * t->datum.dataPerUnit;
        EXPECT_NEAR(metres, row.northWest, 0.5);
        EXPECT_NEAR((t->At(400, 400).height - reference->At(400, 400).height) * t->datum.dataPerUnit, 0.0, 0.5);
    }
}

// A tile of coarser cells is resampled onto the first one's.
TEST(Mosaic, OtherCellSizeResampledToTheFirst)
{
    if (!TilePresent())
        GTEST_SKIP() << kTile << " is absent";
    Piece("west.tif", 0, 0, 184, 359);
    Piece("east.tif", 184, 0, 183, 359);
    Translate("east.tif", "coarse.tif", {"-outsize", "50%", "50%"});
    ImportReport report;
    std::string reason;
    std::unique_ptr<Terrain> reference = Import({kTile}, report, reason);
    std::unique_ptr<Terrain> t = Import({"west.tif", "coarse.tif"}, report, reason);
    ASSERT_TRUE(t) << reason;
    EXPECT_NEAR(report.width, 367, 1);
    EXPECT_EQ(report.height, 359);
    // The coarse half loses detail, not its place: heights within a few metres.
    double most = 0.0;
    for (int r = 0; r < reference->dataRows; r++)
        for (int c = 0; c < reference->dataColumns; c++)
            most = std::max(most, (double)std::fabs(t->At(r, c).height - reference->At(r, c).height));
    EXPECT_LT(most * t->datum.dataPerUnit, 15.0);
}

// The Error line's reason names the file at fault; nothing is made.
TEST(Mosaic, RefusalsNameTheFile)
{
    if (!TilePresent())
        GTEST_SKIP() << kTile << " is absent";
    Piece("a.tif", 0, 0, 184, 359);
    Piece("utm.tif", 184, 0, 183, 359, {"-a_srs", "EPSG:32614"});
    Piece("plain.png", 184, 0, 183, 359, {"-of", "PNG", "-ot", "UInt16"});
    remove("plain.png.aux.xml"); // no georeference left beside it
    FILE* f = fopen("notes.txt", "w");
    fputs("not elevation data\n", f);
    fclose(f);
    f = fopen("h.r16", "w");
    fputs("12345678", f);
    fclose(f);
    ASSERT_EQ(mkdir("empty", 0755), 0);
    struct Row { std::vector<std::string> paths; const char* reason; };
    const Row rows[] = {
        {{"a.tif", "utm.tif"}, "\"utm.tif\" is in another coordinate system than \"a.tif\" "
                               "(gdalwarp -t_srs can bring it into the first one's)"},
        {{"a.tif", "notes.txt"}, "\"notes.txt\" is not a raster that GDAL reads"},
        {{"a.tif", "plain.png"}, "\"plain.png\" has no georeference to place it by"},
        {{"a.tif", "h.r16"}, "\"h.r16\" has no georeference to place it by (a .r16 is imported alone)"},
        {{"a.tif", "nosuch.tif"}, "\"nosuch.tif\": No such file or directory"},
        {{"empty"}, "the folder \"empty\" holds no raster that GDAL reads"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        ImportReport report;
        std::string reason;
        EXPECT_FALSE(Import(row.paths, report, reason));
        EXPECT_EQ(reason, row.reason);
    }
}

// Sixteen 1201-sample tiles side by side (the SRTM tile placed sixteen
// times, as virtual rasters): 4804 a side, reduced to 4097 as a single file
// of that size would be.
TEST(Mosaic, LargerThanTheLargestGridIsReduced)
{
    const std::string srtm = "/work/shared/data/dem/N44W072.hgt";
    struct stat st;
    if (stat(srtm.c_str(), &st) != 0)
        GTEST_SKIP() << srtm << " is absent";
    std::vector<std::string> tiles;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            tiles.push_back("t" + std::to_string(i) + std::to_string(j) + ".vrt");
            Translate(srtm, tiles.back(), {"-of", "VRT", "-a_ullr", std::to_string(-72 + i), std::to_string(45 - j),
                                           std::to_string(-71 + i), std::to_string(44 - j)});
        }
    ImportReport report;
    std::string reason;
    std::unique_ptr<Terrain> t = ImportTerrain(tiles, 0, 1.0f, report, reason);
    ASSERT_TRUE(t) << reason;
    EXPECT_EQ(report.width, 4804);
    EXPECT_EQ(report.height, 4804);
    EXPECT_EQ(report.voidsFilled, 0);
    EXPECT_EQ(t->size, 4097);
    EXPECT_EQ(report.sources.size(), 16u);
    EXPECT_NEAR(report.highest, 1908.0, 0.5);
}
