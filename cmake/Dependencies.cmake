# Finds the third-party pieces: JUCE modules, exprtk and earcut come from the
# project's .deps prefix (see scripts/setup) or from the system when a newer
# distribution ships them; Clipper comes from the system.
set(KORV_DEPS_PREFIX "${CMAKE_CURRENT_SOURCE_DIR}/.deps" CACHE PATH "Prefix holding fetched dependencies")

find_path(JUCE_MODULES_DIR juce_core/juce_core.h
  PATHS ${KORV_DEPS_PREFIX}/pkg/usr/share/juce/modules /usr/share/juce/modules
  NO_DEFAULT_PATH)
if(NOT JUCE_MODULES_DIR)
  message(FATAL_ERROR "JUCE modules not found: run scripts/setup")
endif()

find_path(EXPRTK_INCLUDE_DIR exprtk.hpp
  PATHS ${KORV_DEPS_PREFIX}/pkg/usr/include /usr/include NO_DEFAULT_PATH)
find_path(EARCUT_INCLUDE_DIR mapbox/earcut.hpp
  PATHS ${KORV_DEPS_PREFIX}/include /usr/include NO_DEFAULT_PATH)
find_path(CLIPPER_INCLUDE_DIR polyclipping/clipper.hpp)
find_library(CLIPPER_LIBRARY polyclipping)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
foreach(dep EXPRTK_INCLUDE_DIR EARCUT_INCLUDE_DIR CLIPPER_INCLUDE_DIR CLIPPER_LIBRARY)
  if(NOT ${dep})
    message(FATAL_ERROR "${dep} not found: run scripts/setup")
  endif()
endforeach()

add_library(korv_thirdparty INTERFACE)
target_include_directories(korv_thirdparty SYSTEM INTERFACE
  ${EXPRTK_INCLUDE_DIR} ${EARCUT_INCLUDE_DIR} ${CLIPPER_INCLUDE_DIR})
target_link_libraries(korv_thirdparty INTERFACE ${CLIPPER_LIBRARY})
