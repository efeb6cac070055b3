// Elevation files into a terrain: every format from a small fixture the test
// writes itself (GDAL writes the GeoTIFF, libpng the PNGs, the rest by hand),
// sizes, orientation, heights at known samples, voids, export -> import
// round trips, and the real files in ../shared/data/dem when present.
#include "terrain/ChunkLod.h"
#include "terrain/Export.h"
#include "terrain/Import.h"
#include "terrain/QuadWalk.h"
#include "terrain/TerrainColors.h"
#include "terrain/Png.h"
#include "terrain/RasterIndex.h"
#include "tests/terrain/TerrainTestUtil.h"

#include <gdal.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <dlfcn.h>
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

bool EndsWith(const std::string& name, const std::string& end)
{
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

float Sample(int r, int c) { return (float)(100 + 10 * r + c); }

// gdal_translate SOURCE NAME with its options, as the command line runs it.
void Translate(const std::string& source, const std::string& name, std::vector<const char*> options)
{
    GDALAllRegister();
    options.push_back(nullptr);
    GDALTranslateOptions* parsed = GDALTranslateOptionsNew(const_cast<char**>(options.data()), nullptr);
    ASSERT_NE(parsed, nullptr);
    GDALDatasetH in = GDALOpen(source.c_str(), GA_ReadOnly);
    ASSERT_NE(in, nullptr);
    GDALDatasetH out = GDALTranslate(name.c_str(), in, parsed, nullptr);
    GDALTranslateOptionsFree(parsed);
    GDALClose(in);
    ASSERT_NE(out, nullptr);
    GDALClose(out);
}

// A copy of a GeoTIFF with another geotransform, as gdal_edit.py -a_gt writes it.
void WithGeoTransform(const std::string& source, const std::string& name, const double* gt)
{
    Translate(source, name, {"-of", "GTiff"});
    GDALDatasetH ds = GDALOpen(name.c_str(), GA_Update);
    ASSERT_NE(ds, nullptr);
    double copy[6];
    std::copy(gt, gt + 6, copy);
    EXPECT_EQ(GDALSetGeoTransform(ds, copy), CE_None);
    GDALClose(ds);
}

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
        EXPECT_EQ(report.voidsFilled, 6 * 7);
        EXPECT_EQ(report.voidsOutside, 1); // the corner's: on the border, so outside the data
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

// A survey's island in a rectangle of no data, with a hole in it: 33 x 17
// samples, 4 grid cells to a file cell at 129.
bool OffTheIsland(int r, int c) { return std::pow((c - 16) / 15.5, 2) + std::pow((r - 8) / 8.2, 2) > 1.0; }
bool InTheHole(int r, int c) { return r >= 7 && r <= 9 && c >= 14 && c <= 17; }
float IslandHeight(int r, int c)
{
    return OffTheIsland(r, c) || InTheHole(r, c) ? NAN
                                                  : (float)(1000 + 3 * r + 2 * c + 20 * std::sin(c * 0.7) * std::cos(r * 0.9));
}

// Whether the grid sample lies outside the island: its nearest file sample does.
bool GridOffTheIsland(int row, int column)
{
    return OffTheIsland((int)std::lround(std::min(row, 64) / 4.0), (int)std::lround(column / 4.0));
}

// No data connected to the raster's border is outside the data: not filled,
// not drawn by the quadtree's fans, the strips or the chunks, not part of the
// heights' range; the hole that data encloses is filled as before.
TEST(Import, NoDataAroundASurveyIsOutsideTheData)
{
    WriteAsc("island.asc", 33, 17, IslandHeight);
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

    // The triangles every drawing and export sends touch the island alone,
    // and cover every cell that has its four corners on it.
    std::vector<double> covered((size_t)128 * 128, 0.0);
    int triangles = 0, touching = 0;
    WalkQuadTriangles(*t, 0, 0, 128, [&](FanCorner a, FanCorner b, FanCorner c) {
        triangles++;
        for (FanCorner v : {a, b, c})
            touching += GridOffTheIsland(v.row, v.column);
        // Each triangle's area given to the cells it lies over, by a point grid.
        const int k = 8;
        for (int i = 0; i < k; i++)
            for (int j = 0; i + j < k; j++) {
                const double u = (i + 1.0 / 3) / k, v = (j + 1.0 / 3) / k;
                const double x = a.column + u * (b.column - a.column) + v * (c.column - a.column);
                const double z = a.row + u * (b.row - a.row) + v * (c.row - a.row);
                covered[(size_t)std::min((int)z, 127) * 128 + std::min((int)x, 127)] += 1;
            }
    });
    EXPECT_GT(triangles, 1000);
    EXPECT_EQ(touching, 0);
    int cells = 0, missed = 0;
    for (int r = 0; r < 64; r++)
        for (int c = 0; c < 128; c++)
            if (!GridOffTheIsland(r, c) && !GridOffTheIsland(r + 1, c) && !GridOffTheIsland(r, c + 1) &&
                !GridOffTheIsland(r + 1, c + 1)) {
                cells++;
                missed += covered[(size_t)r * 128 + c] == 0.0;
            }
    EXPECT_GT(cells, 2000);
    EXPECT_EQ(missed, 0);
    for (bool quadtree : {true, false}) {
        const TerrainMesh mesh = DrawnMesh(*t, quadtree);
        int off = 0;
        for (int index : mesh.triangles)
            off += GridOffTheIsland(mesh.samples[index] / 129, mesh.samples[index] % 129);
        EXPECT_GT(mesh.triangles.size(), 3000u);
        EXPECT_EQ(off, 0) << (quadtree ? "quadtree" : "strips");
    }
    ChunkTree tree;
    BuildChunkTree(*t, tree);
    std::vector<unsigned short> strip;
    for (int node = 0; node < (int)tree.nodes.size(); node++) {
        const ChunkPlace p = ChunkPlaceOf(node);
        const int stride = ChunkStride(tree, p.level), row0 = p.row * 8 * stride, col0 = p.col * 8 * stride;
        ChunkIndicesInData(*t, tree, node, strip);
        const auto Off = [&](int v) {
            if (v >= kChunkGridVertices) { // a skirt's bottom hangs under its edge's vertex
                const int edge = (v - kChunkGridVertices) / kChunkSide, k = (v - kChunkGridVertices) % kChunkSide;
                v = (edge == 0 ? 0 : edge == 1 ? kChunkCells : k) * kChunkSide + (edge == 2 ? 0 : edge == 3 ? kChunkCells : k);
            }
            return GridOffTheIsland(row0 + v / kChunkSide * stride, col0 + v % kChunkSide * stride);
        };
        for (size_t i = 0; i + 2 < strip.size(); i++) {
            const int a = strip[i], b = strip[i + 1], c = strip[i + 2];
            if (a != b && b != c && a != c) {
                EXPECT_FALSE(Off(a) || Off(b) || Off(c)) << "chunk " << node << ", index " << i;
            }
        }
    }

    // The range: the island's samples alone, whatever lies outside.
    const DataHeights before = DataHeightRange(*t);
    for (int c = 0; c < 129; c++)
        if (GridOffTheIsland(0, c))
            t->At(0, c).height = 1e6f;
    t->Changed();
    EXPECT_EQ(DataHeightRange(*t).high, before.high);
    EXPECT_GT(before.low, (float)(report.lowest * 512.0 / 320.0) - 1e-3f);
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
    struct Row { const char* file; int w, h; double lowest, highest; long long voids, outside; int size; };
    const Row rows[] = {
        {"N44W072.hgt", 1201, 1201, 115, 1908, 0, 0, 2049},
        {"N22W160.hgt.zip", 1201, 1201, -34, 1579, 4279, 0, 2049},
        {"fort-worth.tif", 367, 359, 147, 298, 0, 0, 513},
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
        EXPECT_TRUE(AllFinite(*t));
    }
}

// Indices and neighbours of rasters of every size, up to sides whose product
// passes 2^31 and 2^32 (the arithmetic alone: no raster is allocated).
TEST(Import, RasterIndicesAre64Bit)
{
    struct Row {
        size_t width, height, row, column;
        std::vector<size_t> around; // Neighbours, in their order
    };
    const size_t big = 65536, wide = 3000000000ull;
    const Row rows[] = {
        {3, 3, 1, 1, {0, 1, 2, 3, 5, 6, 7, 8}},
        {3, 3, 0, 0, {1, 3, 4}},
        {3, 3, 2, 2, {4, 5, 7}},
        {1, 3, 1, 0, {0, 2}},
        {big, big, 40000, 0, {39999 * big, 39999 * big + 1, 40000 * big + 1, 40001 * big, 40001 * big + 1}},
        {big, big, big - 1, big - 1, {big * big - big - 2, big * big - big - 1, big * big - 2}},
        {wide, 2, 1, wide - 1, {wide - 2, wide - 1, 2 * wide - 2}},
    };
    for (const Row& r : rows) {
        const RasterShape shape{r.width, r.height};
        const size_t i = SampleIndex(shape, r.row, r.column);
        EXPECT_EQ(i, r.row * r.width + r.column) << r.width << " x " << r.height;
        size_t out[8];
        const int count = Neighbours(shape, i, out);
        EXPECT_EQ(std::vector<size_t>(out, out + count), r.around)
            << r.width << " x " << r.height << " at " << r.row << ", " << r.column;
    }
}

// A south-up raster (row 0 the south edge: the geotransform's cell height
// positive) and one whose columns run west come out as the same north-up
// terrain: gdal_translate -a_ullr with the corners swapped writes them.
TEST(Import, SouthUpAndWestwardRastersTurned)
{
    // 33 x 17, 10 m cells: 4 grid cells per file cell at 129.
    const Values values = [](int r, int c) { return (float)(1000 + 17 * r + 3 * c + (r * c) % 5); };
    WriteGeoTiff("north-up.tif", 33, 17, values);
    ImportReport report;
    std::string reason;
    std::unique_ptr<Terrain> reference = ImportTerrain("north-up.tif", 129, 1.0f, report, reason);
    ASSERT_TRUE(reference) << reason;
    struct Row { const char* file; const char* ullr[4]; bool rowsTurned, columnsTurned; };
    const Row rows[] = {
        // Each file holds the rows (or columns) in the opposite order and says so.
        {"south-up.tif", {"500000", "3999830", "500330", "4000000"}, true, false},
        {"westward.tif", {"500330", "4000000", "500000", "3999830"}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string mirrored = std::string("mirrored-") + row.file;
        // The samples mirrored, then georeferenced so that they are read back the right way round.
        WriteGeoTiff(mirrored, 33, 17, [&](int r, int c) {
            return values(row.rowsTurned ? 16 - r : r, row.columnsTurned ? 32 - c : c);
        });
        Translate(mirrored, row.file, {"-a_ullr", row.ullr[0], row.ullr[1], row.ullr[2], row.ullr[3]});
        std::unique_ptr<Terrain> t = ImportTerrain(row.file, 129, 1.0f, report, reason);
        ASSERT_TRUE(t) << reason;
        EXPECT_EQ(report.dataRows, 65);
        int differing = 0;
        for (int r = 0; r < 129; r++)
            for (int c = 0; c < 129; c++)
                differing += t->At(r, c).height != reference->At(r, c).height;
        EXPECT_EQ(differing, 0);
    }
}

// The same degrees whichever corner the file starts at: sample (0, 0) is the
// centre of the north-west cell, longitude grows east and latitude south.
TEST(Import, TurnedRastersKeepTheirDegrees)
{
    // 33 x 17 cells of 0.01 degrees from 10 E 47 N.
    const Values values = [](int r, int c) { return (float)(1000 + 17 * r + 3 * c); };
    struct Row { const char* file; const char* ullr[4]; bool rowsTurned, columnsTurned; };
    const Row rows[] = {
        {"north-up.tif", {"10", "47", "10.33", "46.83"}, false, false},
        {"south-up.tif", {"10", "46.83", "10.33", "47"}, true, false},
        {"westward.tif", {"10.33", "47", "10", "46.83"}, false, true},
        {"both.tif", {"10.33", "46.83", "10", "47"}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string mirrored = std::string("mirrored-") + row.file;
        WriteGeoTiff(mirrored, 33, 17, [&](int r, int c) {
            return values(row.rowsTurned ? 16 - r : r, row.columnsTurned ? 32 - c : c);
        });
        Translate(mirrored, row.file,
                  {"-a_srs", "EPSG:4326", "-a_ullr", row.ullr[0], row.ullr[1], row.ullr[2], row.ullr[3]});
        ImportReport report;
        std::string reason;
        std::unique_ptr<Terrain> t = ImportTerrain(row.file, 129, 1.0f, report, reason);
        ASSERT_TRUE(t) << reason;
        const TerrainDatum& d = t->datum;
        ASSERT_TRUE(d.geographic);
        EXPECT_NEAR(d.longitude0, 10.005, 1e-9);
        EXPECT_NEAR(d.latitude0, 46.995, 1e-9);
        // The last column's centre at 10.325 E (the wider side spans the
        // grid), the last row's at 46.835 N (16 cells of 1,105.74 m south).
        EXPECT_NEAR(d.longitude0 + 128 * t->spacing * d.longitudePerUnit, 10.325, 1e-9);
        EXPECT_NEAR(d.latitude0 + 16 * 1105.74 / d.metresPerUnit * d.latitudePerUnit, 46.835, 1e-9);
        // And the heights there are the north-west and north-east samples'.
        EXPECT_NEAR(t->At(0, 0).height * d.dataPerUnit + d.dataOffset, values(0, 0), 1e-2);
        EXPECT_NEAR(t->At(0, 128).height * d.dataPerUnit + d.dataOffset, values(0, 32), 1e-2);
    }
}

// plain.tif's samples under another geotransform, in a GDAL virtual raster
// (a GeoTIFF cannot carry a cell of no size: GDAL reads it as none).
void WriteVrt(const std::string& name, const double* gt)
{
    char text[256];
    snprintf(text, sizeof(text), "<GeoTransform>%.17g, %.17g, %.17g, %.17g, %.17g, %.17g</GeoTransform>",
             gt[0], gt[1], gt[2], gt[3], gt[4], gt[5]);
    WriteBytes(name, std::string("<VRTDataset rasterXSize=\"5\" rasterYSize=\"3\">") + text +
                         "<VRTRasterBand dataType=\"Int16\" band=\"1\"><SimpleSource>"
                         "<SourceFilename relativeToVRT=\"1\">plain.tif</SourceFilename>"
                         "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n");
}

// Geotransforms the viewer cannot draw are refused with the reason, before
// any sample is read.
TEST(Import, RotatedOrSizelessCellsRefused)
{
    WriteGeoTiff("plain.tif", 5, 3, Sample);
    struct Row { const char* file; double gt[6]; const char* reason; };
    const Row rows[] = {
        {"rotated.tif", {500000, 8.66, 5, 4000000, 5, -8.66},
         "its grid is rotated (only rasters aligned north-south are read)"},
        {"sheared.tif", {500000, 10, 0, 4000000, 1, -10},
         "its grid is rotated (only rasters aligned north-south are read)"},
        {"rotated.vrt", {500000, 8.66, 5, 4000000, 5, -8.66},
         "its grid is rotated (only rasters aligned north-south are read)"},
        {"no-width.vrt", {500000, 0, 0, 4000000, 0, -10},
         "its cells have no size (the geotransform's cell width or height is 0 or not a number)"},
        {"no-height.vrt", {500000, 10, 0, 4000000, 0, 0},
         "its cells have no size (the geotransform's cell width or height is 0 or not a number)"},
        {"nan-height.vrt", {500000, 10, 0, 4000000, 0, NAN},
         "its cells have no size (the geotransform's cell width or height is 0 or not a number)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        if (EndsWith(row.file, ".vrt"))
            WriteVrt(row.file, row.gt);
        else
            WithGeoTransform("plain.tif", row.file, row.gt);
        ImportReport report;
        std::string reason;
        EXPECT_FALSE(ImportTerrain(row.file, 0, 1.0f, report, reason));
        EXPECT_EQ(reason, row.reason);
    }
}

// GDAL is opened by its soname, which a patch update keeps (the file it
// names, libgdal.so.32.3.6.2, changes), and by which it loads.
TEST(Import, GdalOpenedBySoname)
{
    const std::string name = kGdalLibrary;
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_EQ(name.rfind("libgdal.so.", 0), 0u) << name;
    const std::string version = name.substr(strlen("libgdal.so."));
    EXPECT_FALSE(version.empty());
    EXPECT_EQ(version.find_first_not_of("0123456789"), std::string::npos) << name;
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    if (library)
        dlclose(library);
}
