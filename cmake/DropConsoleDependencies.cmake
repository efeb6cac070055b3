# The system libraries of the console libraries, found the same way when this
# tree is built and when a program uses the installed package (the package's
# DropConsoleConfig.cmake includes this file).
#
#   cvars       TinyXML (variable files)
#   console     OpenGL, Xlib (paste from the clipboard)
#   sdl_input   SDL 1.2, optional: built and installed only when found
#   glut_input  GLUT, optional in the same way
set(OpenGL_GL_PREFERENCE LEGACY)
find_package(OpenGL REQUIRED)
find_package(X11 REQUIRED)
find_package(GLUT QUIET)

if(NOT TARGET DropConsole::TinyXML)
  find_path(DROPCONSOLE_TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
  find_library(DROPCONSOLE_TINYXML_LIBRARY tinyxml REQUIRED)
  add_library(DropConsole::TinyXML UNKNOWN IMPORTED)
  set_target_properties(DropConsole::TinyXML PROPERTIES
    IMPORTED_LOCATION "${DROPCONSOLE_TINYXML_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${DROPCONSOLE_TINYXML_INCLUDE_DIR}")
endif()

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND AND NOT TARGET PkgConfig::DROPCONSOLE_SDL)
  pkg_check_modules(DROPCONSOLE_SDL QUIET IMPORTED_TARGET sdl)
endif()
