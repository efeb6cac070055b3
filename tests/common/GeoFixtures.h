// Georeferenced fixtures written through GDAL: an elevation GeoTIFF and
// RGB images in UTM zone 14 N (metres, like a national grid).
#pragma once

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

inline // UTM zone 14 N: metres, like a national grid.
std::string UtmWkt()
{
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 32614);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    std::string text = wkt;
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    return text;
}

// An elevation GeoTIFF of n x n 10 m cells from (500000, 4000000), a gentle slope.
inline void WriteTerrainTiff(const std::string& name, int n, double west = 500000.0)
{
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), name.c_str(), n, n, 1, GDT_Float32, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {west, 10.0, 0.0, 4000000.0, 0.0, -10.0};
    GDALSetGeoTransform(ds, gt);
    GDALSetProjection(ds, UtmWkt().c_str());
    std::vector<float> h;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            h.push_back(100.0f + 0.5f * r + 0.3f * c);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, n, n, h.data(), n, n, GDT_Float32, 0, 0), CE_None);
    GDALClose(ds);
}

typedef std::function<void(int x, int y, unsigned char* rgb)> Colours;

// An RGB GeoTIFF of w x h pixels of `cell` metres from (west, north).
inline void WriteImageTiff(const std::string& name, int w, int h, double west, double north, double cell,
                    const Colours& colour, const std::string& wkt)
{
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), name.c_str(), w, h, 3, GDT_Byte, nullptr);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {west, cell, 0.0, north, 0.0, -cell};
    GDALSetGeoTransform(ds, gt);
    if (!wkt.empty())
        GDALSetProjection(ds, wkt.c_str());
    std::vector<unsigned char> rgb((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            colour(x, y, &rgb[((size_t)y * w + x) * 3]);
    int bands[3] = {1, 2, 3};
    ASSERT_EQ(GDALDatasetRasterIO(ds, GF_Write, 0, 0, w, h, rgb.data(), w, h, GDT_Byte, 3, bands, 3, w * 3, 1),
              CE_None);
    GDALClose(ds);
}

