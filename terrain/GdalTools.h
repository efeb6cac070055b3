// GDAL's mosaic, translation and warping functions, opened at run time with
// the rest of GDAL (the same library Import.cpp reads files through): a
// table of their addresses, filled at the first use.
//
//   LoadGdalTools   the table, or null when GDAL cannot be loaded
//   GdalMessage     GDAL's last error message without its full stop
//   GdalArguments   a null-terminated argv for GDAL's *OptionsNew functions
//
// Only the import library's sources include this header: GDAL is the
// viewer's dependency, not the terrain's.
#pragma once

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>
#include <cpl_conv.h>
#include <cpl_error.h>

#include <string>
#include <vector>

#define TERRAINVIEW_GDAL_TOOL_FUNCTIONS(X) \
    X(CPLErrorReset) \
    X(CPLGetLastErrorMsg) \
    X(CPLPopErrorHandler) \
    X(CPLPushErrorHandler) \
    X(CPLQuietErrorHandler) \
    X(CPLSetThreadLocalConfigOption) \
    X(GDALAllRegister) \
    X(GDALBuildVRT) \
    X(GDALBuildVRTOptionsFree) \
    X(GDALBuildVRTOptionsNew) \
    X(GDALClose) \
    X(GDALDatasetRasterIO) \
    X(GDALGetRasterColorInterpretation) \
    X(GDALGetDescription) \
    X(GDALGetGeoTransform) \
    X(GDALGetProjectionRef) \
    X(GDALGetRasterBand) \
    X(GDALGetRasterColorTable) \
    X(GDALGetRasterCount) \
    X(GDALGetRasterDataType) \
    X(GDALGetRasterXSize) \
    X(GDALGetRasterYSize) \
    X(GDALGetSpatialRef) \
    X(GDALOpenEx) \
    X(GDALSetGeoTransform) \
    X(GDALSetProjection) \
    X(GDALTranslate) \
    X(GDALTranslateOptionsFree) \
    X(GDALTranslateOptionsNew) \
    X(GDALWarp) \
    X(GDALWarpAppOptionsFree) \
    X(GDALWarpAppOptionsNew) \
    X(OSRDestroySpatialReference) \
    X(OSRIsSame) \
    X(OSRNewSpatialReference)

struct GdalTools {
#define TERRAINVIEW_GDAL_TOOL_POINTER(name) decltype(&::name) name = nullptr;
    TERRAINVIEW_GDAL_TOOL_FUNCTIONS(TERRAINVIEW_GDAL_TOOL_POINTER)
#undef TERRAINVIEW_GDAL_TOOL_POINTER
};

// Loads GDAL (once) and registers its drivers; null when it cannot be
// loaded or lacks one of the functions.
const GdalTools* LoadGdalTools();

// GDAL's last error message, without the full stop the caller's sentence
// ends with; "" when there is none.
std::string GdalMessage(const GdalTools& gdal);

// Words for GDAL's *OptionsNew: the words kept, and argv pointing into them
// (null-terminated). Filled once; not copied.
struct GdalArguments {
    std::vector<std::string> words;
    std::vector<char*> argv;
    char** Argv()
    {
        argv.clear();
        for (std::string& w : words)
            argv.push_back(&w[0]);
        argv.push_back(nullptr);
        return argv.data();
    }
};
