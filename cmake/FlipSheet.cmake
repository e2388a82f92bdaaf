# Draws the empty stage's animation sheet at build time, so the repository
# keeps only the small program that draws it.
#
#   korv_flip_sheet(<output variable>)  sets the variable to the built .png

function(korv_flip_sheet out_var)
  set(sheet ${CMAKE_CURRENT_BINARY_DIR}/flipSheet.png)
  add_executable(MakeFlipSheet ${CMAKE_CURRENT_SOURCE_DIR}/tools/MakeFlipSheet.cpp)
  target_link_libraries(MakeFlipSheet PRIVATE juce_modules)
  target_compile_options(MakeFlipSheet PRIVATE -Wall -Wextra)
  add_custom_command(
    OUTPUT ${sheet}
    COMMAND MakeFlipSheet ${sheet}
    DEPENDS MakeFlipSheet
    COMMENT "Drawing the empty stage's animation sheet"
    VERBATIM)
  set(${out_var} ${sheet} PARENT_SCOPE)
endfunction()
