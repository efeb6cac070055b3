// Terrain export: the 16-bit heightmap written as PNG and raw and read back,
// and the drawn mesh written as OBJ and parsed back, on both drawing paths.
#include "terrain/Export.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestPng.h"
#include "tests/terrain/TerrainTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

// A grid sample by row and column, with the 16-bit value the exported heightmap must hold there.
struct Marked {
    int row, column;
    unsigned sample;
};

// Hand-made fields with the samples they must give, and a generated one
// checked against the linear mapping everywhere.
struct HeightCase {
    const char* what;
    float rest;                   // height of every sample not listed
    std::vector<std::pair<Marked, float>> heights; // sample, height
    // Expected value at the centre sample (256, 256), which no case lists, so it stands for every
    // sample at `rest`.
    unsigned restSample;
};

// Recomputes each sample's exact scaled value in double from HeightRangeOf's min and max, and
// counts samples more than half a step away, so anything but rounding to nearest fails.
void CheckMapping(const Terrain& t, const std::vector<unsigned>& samples, const std::string& what)
{
    const HeightRange range = HeightRangeOf(t);
    int wrong = 0;
    for (int r = 0; r < t.size; r++)
        for (int c = 0; c < t.size; c++) {
            // A height halfway between min and max gives 32767.5, so either 32767 or 32768 passes
            // here.
            const double exact = ((double)t.At(r, c).height - range.min) / ((double)range.max - range.min) * 65535.0;
            wrong += std::fabs(samples[r * t.size + c] - exact) > 0.5 + 1e-9;
        }
    EXPECT_EQ(wrong, 0) << what;
}

} // namespace

// Image row r is grid row r (z), column c grid column c; the lowest height
// maps to 0, the highest to 65535. The .r16 file holds the PNG's samples
// little-endian, row by row.
TEST(Heightmap, PngAndRawRoundTrip)
{
    // In the second case the range is -10 .. 10, so 0 maps to 32767.5 and must come out 32768. In
    // the third the range is -3 .. -1, so the rest at -3 is 0.
    const HeightCase cases[] = {
        {"flat field: all 0", 7.5f, {}, 0},
        {"one low, one high sample; the rest halfway", 0.0f,
         {{{0, 0, 0}, -10.0f}, {{5, 7, 65535}, 10.0f}, {{512, 3, 32768}, 0.0f}}, 32768},
        {"all below zero", -3.0f, {{{200, 100, 65535}, -1.0f}, {{512, 512, 0}, -3.0f}}, 0},
    };
    for (const HeightCase& k : cases) {
        auto t = NewTerrain();
        SetAllHeights(*t, k.rest);
        for (const auto& h : k.heights)
            t->At(h.first.row, h.first.column).height = h.second;

        std::string png;
        ASSERT_TRUE(HeightmapPng(*t, png)) << k.what;
        WriteFile("h.png", png);
        TestImage image;
        ASSERT_TRUE(ReadPng("h.png", image)) << k.what;
        EXPECT_EQ(image.width, 513) << k.what;
        EXPECT_EQ(image.height, 513) << k.what;
        EXPECT_EQ(image.bitDepth, 16) << k.what;
        EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_GRAY) << k.what;
        ASSERT_EQ(image.samples.size(), 513u * 513u) << k.what;
        // Image row equals grid row, so a listed sample sits at row * 513 + column.
        for (const auto& h : k.heights)
            EXPECT_EQ(image.samples[h.first.row * 513 + h.first.column], h.first.sample)
                << k.what << ": row " << h.first.row << " column " << h.first.column;
        EXPECT_EQ(image.samples[256 * 513 + 256], k.restSample) << k.what;

        // The raw file is two bytes a sample; the low byte comes first, so byte 2i | byte 2i+1 <<
        // 8 must equal the PNG's sample i.
        const std::string raw = HeightmapR16(*t);
        ASSERT_EQ(raw.size(), 513u * 513u * 2) << k.what;
        int differ = 0;
        for (size_t i = 0; i < image.samples.size(); i++)
            differ += (unsigned)((unsigned char)raw[2 * i] | (unsigned char)raw[2 * i + 1] << 8) != image.samples[i];
        EXPECT_EQ(differ, 0) << k.what;
    }
}

// On a generated field the lowest and highest heights must reach exactly 0 and 65535, and every
// sample in between must map linearly.
TEST(Heightmap, GeneratedFieldMapsLinearly)
{
    auto t = NewTerrain();
    t->GenerateFromSeed(11, 0.0f, 100.0f, 2.5f);
    std::string png;
    ASSERT_TRUE(HeightmapPng(*t, png));
    WriteFile("g.png", png);
    TestImage image;
    ASSERT_TRUE(ReadPng("g.png", image));
    ASSERT_EQ(image.samples.size(), 513u * 513u);
    CheckMapping(*t, image.samples, "seed 11");
    EXPECT_EQ(*std::min_element(image.samples.begin(), image.samples.end()), 0u);
    EXPECT_EQ(*std::max_element(image.samples.begin(), image.samples.end()), 65535u);
}

namespace {

// Positions and normals in file order; faces hold the three 1-based position indices.
struct ObjFile {
    std::vector<std::array<double, 3>> v, vn;
    std::vector<std::array<int, 3>> f;
    int malformed = 0; // lines of no known form, or faces whose v and vn indices differ
};

// Each line is tried as v, vn, then f in the v//vn form. A face whose position and normal indices
// differ counts as malformed, since the export writes one normal per vertex with the same index.
ObjFile ParseObj(const std::string& text)
{
    ObjFile obj;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        double a, b, c;
        int i[6];
        char rest;
        // sscanf returns 3 only when nothing follows the third number. A coloured line such as "v
        // 0 0 0 1 0 0" also fills `rest`, returns 4 and counts as malformed.
        if (sscanf(line.c_str(), "v %lf %lf %lf %c", &a, &b, &c, &rest) == 3)
            obj.v.push_back({a, b, c});
        else if (sscanf(line.c_str(), "vn %lf %lf %lf %c", &a, &b, &c, &rest) == 3)
            obj.vn.push_back({a, b, c});
        else if (sscanf(line.c_str(), "f %d//%d %d//%d %d//%d %c", &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &rest) == 6 &&
                 i[0] == i[1] && i[2] == i[3] && i[4] == i[5])
            obj.f.push_back({i[0], i[2], i[4]});
        else
            obj.malformed++;
    }
    return obj;
}

} // namespace

// On both paths: as many faces as the path draws, every vertex a grid sample
// (height exact, its normal) written once and used, the triangles covering
// the 512 x 512 square with one winding.
TEST(MeshExport, ObjParsedBack)
{
    struct Path { bool quadtree; int triangles; int vertices; };
    auto t = NewTerrain();
    t->GenerateFromSeed(21, 0.0f, 100.0f, 2.5f);
    t->Activate(0, 0, t->size - 1);
    // The strip path draws every grid cell as two triangles: 512 * 512 * 2 = 524288 faces over 513
    // * 513 = 263169 vertices. The quadtree's face count comes from DrawnTriangleCount, and -1
    // skips its vertex count.
    const Path paths[] = {{false, 524288, 263169}, {true, DrawnTriangleCount(*t, true), -1}};
    for (const Path& p : paths) {
        const TerrainMesh mesh = DrawnMesh(*t, p.quadtree);
        const ObjFile obj = ParseObj(MeshObj(*t, mesh));
        const char* what = p.quadtree ? "quadtree" : "strips";
        EXPECT_EQ(obj.malformed, 0) << what;
        EXPECT_EQ((int)obj.f.size(), p.triangles) << what;
        if (p.vertices > 0) {
            EXPECT_EQ((int)obj.v.size(), p.vertices) << what;
        }
        ASSERT_EQ(obj.vn.size(), obj.v.size()) << what;

        std::set<std::pair<int, int>> seen;
        int notSample = 0;
        for (size_t i = 0; i < obj.v.size(); i++) {
            // A vertex must sit on whole x and z in 0 .. 512; x is the column and z the row, hence
            // At(z, x).
            const int x = (int)obj.v[i][0], z = (int)obj.v[i][2];
            if (x != obj.v[i][0] || z != obj.v[i][2] || x < 0 || x > 512 || z < 0 || z > 512) {
                notSample++;
                continue;
            }
            const TerrainVertex& s = t->At(z, x);
            // The height is compared after narrowing to float, so the written text must give back
            // the sample's exact float.
            notSample += (float)obj.v[i][1] != s.height || std::fabs(obj.vn[i][0] - s.normal.x) > 1e-5 ||
                         std::fabs(obj.vn[i][1] - s.normal.y) > 1e-5 || std::fabs(obj.vn[i][2] - s.normal.z) > 1e-5;
            seen.insert({x, z});
        }
        EXPECT_EQ(notSample, 0) << what;
        // `seen` keeps distinct (x, z) pairs, so a smaller set means two vertices share a sample.
        EXPECT_EQ(seen.size(), obj.v.size()) << what << ": a sample written twice";

        std::vector<bool> used(obj.v.size(), false);
        double area = 0.0;
        int badIndex = 0, clockwise = 0;
        for (const auto& f : obj.f) {
            if (f[0] < 1 || f[1] < 1 || f[2] < 1 || f[0] > (int)obj.v.size() || f[1] > (int)obj.v.size() ||
                f[2] > (int)obj.v.size()) {
                badIndex++;
                continue;
            }
            const auto& a = obj.v[f[0] - 1];
            const auto& b = obj.v[f[1] - 1];
            const auto& c = obj.v[f[2] - 1];
            // The cross product of the triangle's edges projected onto x-z. Its sign gives the
            // winding seen from above, and half its size is the triangle's area there. With
            // whole-number corners each area is a multiple of 0.5, so the sum compared below is
            // exact.
            const double cross = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
            clockwise += cross < 0;
            area += std::fabs(cross) * 0.5;
            for (int k : f)
                used[k - 1] = true;
        }
        EXPECT_EQ(badIndex, 0) << what;
        EXPECT_EQ(area, 512.0 * 512.0) << what;
        EXPECT_TRUE(clockwise == 0 || clockwise == (int)obj.f.size()) << what << ": mixed winding";
        // Every written vertex must be referenced by at least one face.
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << what << ": a vertex no face uses";
    }
}
