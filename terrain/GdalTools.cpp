// The table of GdalTools.h, filled from the GDAL library Import.cpp opens.
#include "terrain/GdalTools.h"

#include "terrain/Import.h"

#include <dlfcn.h>

const GdalTools* LoadGdalTools()
{
    static GdalTools tools;
    static const bool loaded = [] {
        // The same three names, in the same order, as the import's loader:
        // dlopen hands back the library already loaded.
        void* library = dlopen(kGdalLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            library = dlopen(TERRAINVIEW_GDAL_DIR "/" TERRAINVIEW_GDAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            library = dlopen("libgdal.so", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        bool all = true;
#define TERRAINVIEW_GDAL_TOOL_RESOLVE(name) \
        tools.name = (decltype(tools.name))dlsym(library, #name); \
        all = all && tools.name;
        TERRAINVIEW_GDAL_TOOL_FUNCTIONS(TERRAINVIEW_GDAL_TOOL_RESOLVE)
#undef TERRAINVIEW_GDAL_TOOL_RESOLVE
        if (all)
            tools.GDALAllRegister();
        return all;
    }();
    return loaded ? &tools : nullptr;
}

std::string GdalMessage(const GdalTools& gdal)
{
    std::string message = gdal.CPLGetLastErrorMsg();
    while (!message.empty() && (message.back() == '.' || message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}
