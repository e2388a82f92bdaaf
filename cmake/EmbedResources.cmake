# Compiles files into the program as a BinaryData namespace in JUCE's style
# (JUCE's own binary-data tool needs juceaide, which is not available here).
#
#   korv_embed_resources(<target> <folder> [FILES extra files...])
#
# Every file below <folder>, except licence and readme texts, becomes
# BinaryData::<name> with BinaryData::<name>Size, where <name> is the file name
# with each character that is not a letter or digit replaced by '_'.
set(KORV_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResourcesScript.cmake)

function(korv_embed_resources target folder)
  cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${folder}/*)
  list(FILTER files EXCLUDE REGEX "(LICENSE|LICENCE|README|\\.md$|\\.txt$)")
  list(APPEND files ${ARG_FILES})
  list(SORT files)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(list_file ${out_dir}/files.txt)
  string(REPLACE ";" "\n" files_text "${files}")
  file(MAKE_DIRECTORY ${out_dir})
  file(GENERATE OUTPUT ${list_file} CONTENT "${files_text}")
  add_custom_command(
    OUTPUT ${out_dir}/BinaryData.cpp ${out_dir}/BinaryData.h
    COMMAND ${CMAKE_COMMAND} -DLIST_FILE=${list_file} -DOUT_DIR=${out_dir} -P ${KORV_EMBED_SCRIPT}
    DEPENDS ${files} ${KORV_EMBED_SCRIPT} ${list_file}
    COMMENT "Embedding resources for ${target}"
    VERBATIM)
  add_library(${target} STATIC ${out_dir}/BinaryData.cpp)
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
