# The browser build (emscripten, WebGL 2): the targets the desktop build finds
# on the system, made here from emscripten's own SDL 1.2 and GL and from the C
# libraries scripts/web builds from Debian's sources into
# TERRAINVIEW_WEB_DEPS (lib/ and include/). GDAL and threads are left out.
set(TERRAINVIEW_WEB_DEPS "" CACHE PATH "zlib, libpng and TinyXML built with emcc (scripts/web)")
if(NOT TERRAINVIEW_WEB_DEPS)
  message(FATAL_ERROR "The browser build is made by scripts/web build")
endif()

function(web_library name file)
  add_library(${name} STATIC IMPORTED)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${TERRAINVIEW_WEB_DEPS}/lib/${file}"
                                           INTERFACE_INCLUDE_DIRECTORIES "${TERRAINVIEW_WEB_DEPS}/include")
endfunction()
web_library(ZLIB::ZLIB libz.a)
web_library(PNG::PNG libpng.a)
set_target_properties(PNG::PNG PROPERTIES INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
web_library(DropConsole::TinyXML libtinyxml.a)

# WebGL 2 through emscripten's GL (OpenGL ES 3 calls); SDL 1.2 is built in.
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_OPTIONS "-sMAX_WEBGL_VERSION=2;-sMIN_WEBGL_VERSION=2")
add_library(OpenGL::GLU INTERFACE IMPORTED)
add_library(PkgConfig::DROPCONSOLE_SDL INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)
set(Threads_FOUND TRUE)

# C++ exceptions on, everywhere: the viewer reports a command that throws (a
# refused allocation, say) with an Error line and goes on. Without it any
# throw ends the page. TERRAINVIEW_WEB_EXCEPTIONS=OFF measures the cost.
option(TERRAINVIEW_WEB_EXCEPTIONS "C++ exceptions in the browser build" ON)
if(TERRAINVIEW_WEB_EXCEPTIONS)
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
endif()
