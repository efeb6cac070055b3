// Elevation colours: colour files read (stops, percentages, nv, comments,
// separators) and refused line by line; the colours ComputeColors prepares
// (a file's ramp over the height range, the built-in tint's rock and water,
// grey relief) and the OBJ lines that carry them.
#include "terrain/Export.h"
#include "terrain/TerrainColors.h"
#include "tests/common/TestFiles.h"
#include "tests/terrain/TerrainTestUtil.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

uint32_t Rgb(int r, int g, int b) { return (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16; }

// The colour MeshVertexAt sends for sample i, as 0xBBGGRR.
uint32_t ColorAt(const Terrain& t, size_t i)
{
    const MeshVertex v = t.MeshVertexAt((int)(i % t.size), (int)(i / t.size));
    return Rgb((int)std::lround(v.r * 255), (int)std::lround(v.g * 255), (int)std::lround(v.b * 255));
}

// Heights by row: rows 0 .. n/2 - 1 at `low`, the rest at `high`, all normals up.
void TwoLevels(Terrain& t, float low, float high)
{
    for (int r = 0; r < t.size; r++)
        for (int c = 0; c < t.size; c++)
            t.At(r, c) = TerrainVertex{r < t.size / 2 ? low : high, Vec3{0, 1, 0}, false};
    t.Changed();
}

Palette Parsed(const std::string& text)
{
    Palette p;
    int line;
    std::string reason;
    EXPECT_TRUE(ParsePalette(text, p, line, reason)) << text << ": line " << line << ": " << reason;
    return p;
}

// Every channel within one step of 255 of the expected colour.
::testing::AssertionResult Near(uint32_t got, uint32_t want)
{
    for (int k = 0; k < 3; k++) {
        const int a = got >> (8 * k) & 0xff, b = want >> (8 * k) & 0xff;
        if (std::abs(a - b) > 1)
            return ::testing::AssertionFailure() << std::hex << "got 0x" << got << " want 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// The samples gdaldem colours in the comparison: every named colour's stop
// (0 .. 15) and the range 0 .. 100 the table's percentages take.
const double kReliefHeights[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 25, 44.75, 50, 75, 100};
const int kReliefSamples = sizeof(kReliefHeights) / sizeof(kReliefHeights[0]);

// What `gdaldem color-relief` makes of `palette` over kReliefHeights, as
// 0xBBGGRR each; empty when gdaldem is not installed.
std::vector<uint32_t> GdaldemColors(const std::string& palette)
{
    if (system("command -v gdaldem >/dev/null 2>&1") != 0)
        return {};
    std::string grid = "ncols " + std::to_string(kReliefSamples) +
                       "\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    for (double h : kReliefHeights)
        grid += std::to_string(h) + " ";
    WriteFile("relief.asc", grid + "\n");
    WriteFile("palette.txt", palette);
    remove("relief.tif");
    if (system("gdaldem color-relief -q relief.asc palette.txt relief.tif >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "gdaldem refused " << palette;
        return {};
    }
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen("relief.tif", GA_ReadOnly);
    if (!ds) {
        ADD_FAILURE() << "gdaldem wrote no relief.tif";
        return {};
    }
    std::vector<uint32_t> colors(kReliefSamples, 0);
    for (int band = 1; band <= 3; band++) {
        unsigned char channel[kReliefSamples];
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, band), GF_Read, 0, 0, kReliefSamples, 1, channel,
                               kReliefSamples, 1, GDT_Byte, 0, 0), CE_None);
        for (int i = 0; i < kReliefSamples; i++)
            colors[i] |= (uint32_t)channel[i] << (8 * (band - 1));
    }
    GDALClose(ds);
    return colors;
}

// The colour of a height from files written the ways people write them,
// and where gdaldem is installed, the same colours as it gives every sample.
TEST(Palette, FilesReadAsGdaldemReadsThem)
{
    struct Row { const char* text; double height; float r, g, b; };
    const Row rows[] = {
        {"0 0 0 0\n100 200 100 0\n", 25, 50 / 255.f, 25 / 255.f, 0},       // between two stops
        {"100 200 100 0\n0 0 0 0\n", 25, 50 / 255.f, 25 / 255.f, 0},       // any order
        {"0 10 20 30\n100 200 100 0\n", -50, 10 / 255.f, 20 / 255.f, 30 / 255.f}, // clamped below
        {"0 10 20 30\n100 200 100 0\n", 900, 200 / 255.f, 100 / 255.f, 0},  // and above
        {"# a comment\n\n  \nnv 0 0 0 0\n0 0 0 0 255 # alpha, a comment\n100 200 100 0 0\n", 50,
         100 / 255.f, 50 / 255.f, 0},
        {"0,0,0,0\r\n100:200:100:0\r\n", 50, 100 / 255.f, 50 / 255.f, 0},   // commas, colons, CRLF
        {"-10.5\t0 0 0\n1e2\t200 100 0", 44.75, 100 / 255.f, 50 / 255.f, 0}, // tabs, no last newline
        {"0% 0 0 0\n100% 200 100 0\n", 50, 100 / 255.f, 50 / 255.f, 0},     // 0 .. 100 as the range
        {"0 white\n1 black\n2 red\n3 green\n4 blue\n5 yellow\n6 magenta\n7 cyan\n8 aqua\n9 grey\n10 gray\n"
         "11 orange\n12 brown\n13 purple\n14 violet\n15 indigo\n", 12, 191 / 255.f, 127 / 255.f, 63 / 255.f},
        {"0\tBlack\n100,White,128\n", 50, 127.5f / 255, 127.5f / 255, 127.5f / 255}, // any case, an alpha
        {"\xEF\xBB\xBF# written by an editor that marks UTF-8\n0 0 0 0\n100 200 100 0\n", 50, 100 / 255.f,
         50 / 255.f, 0},
        {"0 255.0 0.0 +0\n100 0.0 0.0 255.0\n", 0, 1, 0, 0},             // channels with a fraction
        {"0 127.9 1.5 .5\n100 0 0 255\n", 0, 127 / 255.f, 1 / 255.f, 0},  // which gdaldem drops
        {"0 0 0 0\r100 200 100 0\r", 50, 100 / 255.f, 50 / 255.f, 0},     // lines ending in CR alone
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<RampStop> ramp;
        ResolvePalette(Parsed(row.text), 0.0, 100.0, ramp);
        float rgb[3];
        RampColor(ramp, row.height, rgb);
        EXPECT_NEAR(rgb[0], row.r, 1e-5);
        EXPECT_NEAR(rgb[1], row.g, 1e-5);
        EXPECT_NEAR(rgb[2], row.b, 1e-5);
        const std::vector<uint32_t> gdaldem = GdaldemColors(row.text);
        for (size_t i = 0; i < gdaldem.size(); i++) {
            RampColor(ramp, kReliefHeights[i], rgb);
            const uint32_t ours = Rgb((int)std::lround(rgb[0] * 255), (int)std::lround(rgb[1] * 255),
                                      (int)std::lround(rgb[2] * 255));
            EXPECT_TRUE(Near(ours, gdaldem[i])) << "at height " << kReliefHeights[i];
        }
    }
}

// Each bad file: the line it failed at and why; the palette held stays.
TEST(Palette, BadFilesNameTheLineAndChangeNothing)
{
    struct Row { const char* text; int line; const char* reason; };
    const Row rows[] = {
        {"0 0 0 0\nten 1 2 3\n", 2, "not a colour stop"},
        {"0 0 0\n", 1, "not a colour stop"},            // too few colours
        {"0 1 2 3 4 5\n", 1, "not a colour stop"},      // too many
        {"0 256 0 0\n", 1, "not a colour stop"},        // out of range
        {"0 -1 0 0\n", 1, "not a colour stop"},
        {"0 1e2 0 0\n", 1, "not a colour stop"},       // gdaldem reads 1, not 100
        {"0 pink\n", 1, "not a colour stop"},          // not a name gdaldem knows
        {"0 white 1 2\n", 1, "not a colour stop"},     // a name is the whole colour
        {"50%% 1 2 3\n", 1, "not a colour stop"},
        {"nan 1 2 3\n", 1, "not a colour stop"},
        {"# only\n\nnv 0 0 0 0\n", 3, "the file ends without a colour stop"},
        {"", 1, "the file ends without a colour stop"},
    };
    for (const Row& row : rows) {
        Palette p = Parsed("7 1 2 3\n");
        int line = -1;
        std::string reason;
        EXPECT_FALSE(ParsePalette(row.text, p, line, reason)) << row.text;
        EXPECT_EQ(line, row.line) << row.text;
        EXPECT_EQ(reason.rfind(row.reason, 0), 0u) << row.text << ": " << reason;
        ASSERT_EQ(p.stops.size(), 1u) << row.text;
        EXPECT_EQ(p.stops[0].elevation, 7.0) << row.text;
    }
    // A NUL inside a line is not a stop (the table's C strings end at one).
    Palette p;
    int line;
    std::string reason;
    EXPECT_FALSE(ParsePalette(std::string("0 1 2 3\n5\0 1 2 3\n", 17), p, line, reason));
    EXPECT_EQ(line, 2);

    WriteFile("big.txt", std::string(2 << 20, '#'));
    EXPECT_FALSE(ReadPaletteFile("big.txt", p, line, reason));
    EXPECT_EQ(line, 0);
    EXPECT_FALSE(ReadPaletteFile("missing.txt", p, line, reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(ReadPaletteFile(".", p, line, reason));
    EXPECT_EQ(reason, "Is a directory");
}

// A file's ramp over the terrain's heights: data units, and percentages of
// the range of the samples the data covers (not of the rows beyond it).
TEST(TerrainColors, FileRampOverTheDataRange)
{
    auto t = NewTerrain();
    TwoLevels(*t, 10.0f, 30.0f);
    const Palette units = Parsed("0 0 0 0\n40 200 0 100\n");
    const Palette percent = Parsed("0% 0 0 0\n100% 200 0 100\n");
    ComputeColors(*t, ColorMode::Elevation, &units);
    EXPECT_TRUE(Near(ColorAt(*t, 0), Rgb(50, 0, 25)));
    EXPECT_TRUE(Near(ColorAt(*t, t->grid.size() - 1), Rgb(150, 0, 75)));
    ComputeColors(*t, ColorMode::Elevation, &percent);
    EXPECT_TRUE(Near(ColorAt(*t, 0), Rgb(0, 0, 0)));
    EXPECT_TRUE(Near(ColorAt(*t, t->grid.size() - 1), Rgb(200, 0, 100)));

    // An import's datum: heights back to metres, and only the data's rows count.
    t->datum.dataPerUnit = 2.0;
    t->datum.dataOffset = 100.0;
    t->dataRows = t->size / 2 + 1; // the low rows and one high row
    for (int c = 0; c < t->size; c++)
        t->At(t->size - 1, c).height = 1000.0f; // beyond the data: ignored
    ComputeColors(*t, ColorMode::Elevation, &percent);
    EXPECT_TRUE(Near(ColorAt(*t, 0), Rgb(0, 0, 0)));
    EXPECT_TRUE(Near(ColorAt(*t, (size_t)(t->size / 2) * t->size), Rgb(200, 0, 100)));
    const Palette metres = Parsed("120 100 0 0\n160 200 0 0\n");
    ComputeColors(*t, ColorMode::Elevation, &metres); // 10 units = 120 m, 30 = 160 m
    EXPECT_TRUE(Near(ColorAt(*t, 0), Rgb(100, 0, 0)));
    EXPECT_TRUE(Near(ColorAt(*t, (size_t)(t->size / 2) * t->size), Rgb(200, 0, 0)));
}

// The built-in tint: low green, white at the top, rock on a steep slope in
// the data's proportions (terrain.verticalScale does not make rock), water
// at or below 0 m only for georeferenced data; relief is white; mode 0 keeps
// no colours.
TEST(TerrainColors, BuiltinTintRockWaterAndRelief)
{
    auto t = NewTerrain();
    TwoLevels(*t, 0.0f, 100.0f);
    const float s45 = std::sqrt(0.5f);
    t->At(0, 0).normal = Vec3{s45, s45, 0};             // 45 degrees: rock
    t->At(0, 1).normal = Vec3{0.5f, 0.866f, 0};         // 30 degrees: not rock
    const uint32_t green = Rgb(84, 138, 70), white = Rgb(255, 255, 255), rock = Rgb(128, 120, 112);
    ComputeColors(*t, ColorMode::Elevation, nullptr);
    EXPECT_TRUE(Near(ColorAt(*t, 2), green));
    EXPECT_TRUE(Near(ColorAt(*t, t->grid.size() - 1), white));
    EXPECT_TRUE(Near(ColorAt(*t, 0), rock));
    EXPECT_TRUE(Near(ColorAt(*t, 1), green));

    // Georeferenced, drawn at verticalScale 2: the same 45 degrees drawn is 26.6 true.
    t->datum.georeferenced = true;
    t->datum.metresPerUnit = 10.0;
    t->datum.dataPerUnit = 5.0;
    t->datum.dataOffset = -1.0; // height 0 is -1 m: water; 100 units is 499 m
    ComputeColors(*t, ColorMode::Elevation, nullptr);
    EXPECT_TRUE(Near(ColorAt(*t, 0), Rgb(41, 92, 158))) << "water wins over rock at sea level";
    t->datum.dataOffset = 1.0;
    ComputeColors(*t, ColorMode::Elevation, nullptr);
    EXPECT_TRUE(Near(ColorAt(*t, 0), green)) << "26.6 degrees in the data is not rock";
    EXPECT_TRUE(Near(ColorAt(*t, t->grid.size() - 1), white));

    ComputeColors(*t, ColorMode::Relief, nullptr);
    EXPECT_TRUE(Near(ColorAt(*t, 0), white));
    EXPECT_TRUE(Near(ColorAt(*t, t->grid.size() - 1), white));
    const unsigned int before = t->revision;
    ComputeColors(*t, ColorMode::Normals, nullptr);
    EXPECT_NEAR(t->MeshVertexAt(0, 0).r, 0.5f, 1e-6) << "the normal's colour again";
    EXPECT_NE(t->revision, before) << "prepared geometry must see the change";
}

// MeshVertexAt sends the tint's colour; the OBJ's vertices carry it, and
// without a tint the lines are as they always were.
TEST(TerrainColors, DrawnAndExportedVertexColours)
{
    auto t = NewTerrain();
    TwoLevels(*t, 0.0f, 100.0f);
    t->Activate(0, 0, t->size - 1);
    const TerrainMesh mesh = DrawnMesh(*t, true);
    const std::string plain = MeshObj(*t, mesh);
    EXPECT_EQ(plain.rfind("v 0 0 0\n", 0), 0u);
    const Palette p = Parsed("0 255 0 0\n100 0 0 255\n");
    ComputeColors(*t, ColorMode::Elevation, &p);
    const MeshVertex v = t->MeshVertexAt(0, t->size - 1);
    EXPECT_EQ(v.r, 0.0f);
    EXPECT_EQ(v.b, 1.0f);
    const std::string coloured = MeshObj(*t, mesh);
    EXPECT_EQ(coloured.rfind("v 0 0 0 1 0 0\n", 0), 0u) << coloured.substr(0, 40);
    EXPECT_NE(coloured.find("v 0 100 512 0 0 1\n"), std::string::npos);
    EXPECT_EQ(coloured.substr(coloured.find("vn ")), plain.substr(plain.find("vn ")));
}

// The height range generation keeps for the colours is the one a pass over
// the samples finds, stays known across a change of marks, follows a taken
// terrain, and is found again after a height is written directly.
TEST(TerrainColors, KeptHeightRangeMatchesTheSamples)
{
    const auto Scanned = [](const Terrain& t) {
        float low = t.grid[0].height, high = low;
        for (const TerrainVertex& v : t.grid)
            low = std::min(low, v.height), high = std::max(high, v.height);
        return std::make_pair(low, high);
    };
    const auto Kept = [](const Terrain& t) {
        const DataHeights range = DataHeightRange(t);
        return std::make_pair(range.low, range.high);
    };
    struct Case { int size; unsigned int seed; float base, randScale; };
    const Case cases[] = {
        {129, 1, 0.0f, 100.0f},  // the first sample neither lowest nor highest
        {257, 7, -40.0f, 3.0f},  // all below zero
        {129, 3, 5.0f, 0.0f},    // flat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Terrain t(c.size);
        ASSERT_TRUE(t.GenerateFromSeed(c.seed, c.base, c.randScale, 2.5f));
        EXPECT_EQ(t.rangeRevision, t.heightsRevision) << "generation keeps the range";
        EXPECT_EQ(Kept(t), Scanned(t));
        t.Activate(0, 0, t.size - 1);
        ComputeColors(t, ColorMode::Elevation, nullptr);
        EXPECT_EQ(t.rangeRevision, t.heightsRevision) << "marks and colours leave the heights";

        Terrain taken(c.size);
        taken.TakeTerrain(t);
        EXPECT_EQ(Kept(taken), Scanned(taken));
        EXPECT_EQ(taken.rangeRevision, taken.heightsRevision);

        taken.At(c.size / 2, c.size / 3).height = Scanned(taken).second + 10.0f;
        taken.Changed();
        EXPECT_EQ(Kept(taken), Scanned(taken)) << "a direct write is seen";
    }
}

// One terrain generated again and again, as terrain.generate does: each
// kept range is that of the heights just written, never taking in a value
// left from the terrain before (the scratch heights are reused), however
// far the base height or the roughness moves between generations.
TEST(TerrainColors, KeptRangeOfEachGenerationInTurn)
{
    struct Step { float base, scaleDiv; };
    const Step steps[] = {
        {1000.0f, 2.5f},  // all above the flat start's 0
        {5000.0f, 2.5f},  // all above the last terrain's heights
        {-3000.0f, 2.5f}, // all below them
        {0.0f, 0.1f},     // heights in the tens of millions
        {0.0f, 2.5f},     // an ordinary terrain after that one
        {1000.0f, 2.5f},
    };
    Terrain t(129);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.base) + " scaleDiv " + std::to_string(s.scaleDiv));
        ASSERT_TRUE(t.GenerateFromSeed(5u, s.base, 100.0f, s.scaleDiv));
        float low = t.grid[0].height, high = low;
        for (const TerrainVertex& v : t.grid)
            low = std::min(low, v.height), high = std::max(high, v.height);
        const DataHeights kept = DataHeightRange(t);
        EXPECT_EQ(kept.low, low);
        EXPECT_EQ(kept.high, high);
    }
}
