# Installing the console libraries as the package DropConsole:
#   include/dropconsole/cvars, include/dropconsole/console   the public headers
#   lib/libdropconsole_*.a                  the static libraries
#   lib/cmake/DropConsole                   find_package(DropConsole CONFIG)
#   lib/pkgconfig/dropconsole*.pc           pkg-config (relocatable)
include(CMakePackageConfigHelpers)

set(DROPCONSOLE_VERSION ${PROJECT_VERSION})
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/DropConsole)
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(targets cvars console)
set(console_headers console/DropConsole.h console/Stopwatch.h
                    console/Bindings.h console/Notify.h
                    ${DROPCONSOLE_GENERATED_INCLUDE_DIR}/console/DropConsoleVersion.h)
set(pc_names dropconsole)
# What the adapters' .pc files and the package's config add for the X11 clipboard.
set(DROPCONSOLE_X11_TARGET "")
set(DROPCONSOLE_X11_REQUIRES "")
if(TARGET x11_clipboard)
  list(APPEND targets x11_clipboard)
  list(APPEND console_headers console/X11Clipboard.h)
  list(APPEND pc_names dropconsole-x11)
  set(DROPCONSOLE_X11_TARGET X11::X11)
  set(DROPCONSOLE_X11_REQUIRES " dropconsole-x11")
endif()
if(TARGET rcon)
  list(APPEND targets rcon)
  list(APPEND console_headers console/RemoteConsole.h)
  list(APPEND pc_names dropconsole-rcon)
endif()
if(TARGET glut_input)
  list(APPEND targets glut_input)
  list(APPEND console_headers console/GLUTInput.h)
  list(APPEND pc_names dropconsole-glut)
endif()
if(TARGET sdl_input)
  list(APPEND targets sdl_input)
  list(APPEND console_headers console/SDLInput.h)
  list(APPEND pc_names dropconsole-sdl)
endif()

if(TARGET sdl2_input)
  list(APPEND targets sdl2_input)
  list(APPEND console_headers console/SDL2Input.h)
  list(APPEND pc_names dropconsole-sdl2)
endif()
if(TARGET glfw_input)
  list(APPEND targets glfw_input)
  list(APPEND console_headers console/GLFWInput.h)
  list(APPEND pc_names dropconsole-glfw)
endif()

install(TARGETS ${targets} EXPORT DropConsoleTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES cvars/CVar.h cvars/Trie.h cvars/CVarFile.h cvars/Numbers.h
        DESTINATION ${DROPCONSOLE_INSTALL_INCLUDE_DIR}/cvars)
install(FILES ${console_headers} DESTINATION ${DROPCONSOLE_INSTALL_INCLUDE_DIR}/console)

install(EXPORT DropConsoleTargets NAMESPACE DropConsole:: DESTINATION ${package_dir})
configure_file(cmake/DropConsoleConfig.cmake.in DropConsoleConfig.cmake @ONLY)
write_basic_package_version_file(DropConsoleConfigVersion.cmake
  VERSION ${DROPCONSOLE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/DropConsoleConfig.cmake
              ${PROJECT_BINARY_DIR}/DropConsoleConfigVersion.cmake
              cmake/DropConsoleTinyXML.cmake
        DESTINATION ${package_dir})

# The .pc files find the prefix from their own place, so that
# "cmake --install build --prefix P" gives files that point into P.
file(RELATIVE_PATH pc_to_prefix /prefix/${pkgconfig_dir} /prefix)
foreach(name ${pc_names})
  configure_file(cmake/${name}.pc.in ${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${name}.pc DESTINATION ${pkgconfig_dir})
endforeach()
