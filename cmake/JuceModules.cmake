# JUCE's own CMake helpers need juceaide, which is not available here, so the
# modules the program uses are compiled into one static library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(JUCE_SYSDEPS REQUIRED IMPORTED_TARGET freetype2 fontconfig libcurl gl libpng libjpeg zlib)
find_package(Threads REQUIRED)

set(KORV_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics
                      juce_gui_basics juce_gui_extra juce_opengl)

set(juce_sources
  ${JUCE_MODULES_DIR}/juce_core/juce_core_CompilationTime.cpp
  ${JUCE_MODULES_DIR}/juce_graphics/juce_graphics_Harfbuzz.cpp
  ${JUCE_MODULES_DIR}/juce_graphics/juce_graphics_Sheenbidi.c)
foreach(module ${KORV_JUCE_MODULES})
  list(APPEND juce_sources ${JUCE_MODULES_DIR}/${module}/${module}.cpp)
endforeach()

add_library(juce_modules STATIC ${juce_sources})
target_include_directories(juce_modules SYSTEM PUBLIC ${JUCE_MODULES_DIR})
target_compile_definitions(juce_modules PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_USE_XRANDR=1
  JUCE_USE_XINERAMA=1
  JUCE_USE_XCURSOR=1
  JUCE_APPLICATION_NAME_STRING="Korvantis"
  JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")
foreach(module ${KORV_JUCE_MODULES})
  target_compile_definitions(juce_modules PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_options(juce_modules PRIVATE -w)
target_link_libraries(juce_modules PUBLIC PkgConfig::JUCE_SYSDEPS Threads::Threads ${CMAKE_DL_LIBS} rt)
