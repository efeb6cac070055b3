# TinyXML has no package file of its own: DropConsole::TinyXML, an imported
# target, when tinyxml.h and the library are found; no target otherwise (the
# includer says what that means). Used when this tree is built and by the
# installed DropConsoleConfig.cmake.
if(NOT TARGET DropConsole::TinyXML)
  find_path(DROPCONSOLE_TINYXML_INCLUDE_DIR tinyxml.h)
  find_library(DROPCONSOLE_TINYXML_LIBRARY tinyxml)
  if(DROPCONSOLE_TINYXML_INCLUDE_DIR AND DROPCONSOLE_TINYXML_LIBRARY)
    add_library(DropConsole::TinyXML UNKNOWN IMPORTED)
    set_target_properties(DropConsole::TinyXML PROPERTIES
      IMPORTED_LOCATION "${DROPCONSOLE_TINYXML_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${DROPCONSOLE_TINYXML_INCLUDE_DIR}")
  endif()
endif()
