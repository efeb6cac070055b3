# The system libraries of the console libraries when this tree is built (the
# installed DropConsoleConfig.cmake finds them for the program that uses it).
#
#   cvars          TinyXML (variable files)
#   console        OpenGL
#   x11_clipboard  Xlib, optional: paste from the X11 clipboard
#   sdl_input      SDL 1.2, optional: built and installed only when found
#   glut_input     GLUT, optional in the same way
#   sdl2_input     SDL2 (pkg-config sdl2), optional in the same way
#   glfw_input     GLFW 3 (pkg-config glfw3), optional in the same way
if(NOT EMSCRIPTEN) # the browser's GL and SDL: cmake/Web.cmake
  set(OpenGL_GL_PREFERENCE LEGACY) # this build's choice; a program using the package makes its own
  find_package(OpenGL REQUIRED)
  find_package(X11 QUIET)
  find_package(GLUT QUIET)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/DropConsoleTinyXML.cmake)
if(NOT TARGET DropConsole::TinyXML)
  message(FATAL_ERROR "The console libraries need TinyXML (tinyxml.h and libtinyxml)")
endif()

if(NOT EMSCRIPTEN)
  find_package(PkgConfig QUIET)
endif()
if(PkgConfig_FOUND AND NOT TARGET PkgConfig::DROPCONSOLE_SDL)
  pkg_check_modules(DROPCONSOLE_SDL QUIET IMPORTED_TARGET sdl)
endif()
if(PkgConfig_FOUND AND NOT TARGET PkgConfig::DROPCONSOLE_SDL2)
  pkg_check_modules(DROPCONSOLE_SDL2 QUIET IMPORTED_TARGET sdl2)
endif()
if(PkgConfig_FOUND AND NOT TARGET PkgConfig::DROPCONSOLE_GLFW)
  pkg_check_modules(DROPCONSOLE_GLFW QUIET IMPORTED_TARGET glfw3)
endif()
