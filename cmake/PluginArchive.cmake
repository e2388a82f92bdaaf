# Builds the plug-in archive that the program carries and installs into Arena.
# The real FFGL plug-ins are separate Windows binaries made outside this
# project; this archive holds small stand-in files under the same entry names,
# in the order the installer expects.
#
#   korv_plugin_archive(<output variable>)  sets the variable to the built .zip

function(korv_plugin_archive out_var)
  set(stage_dir ${CMAKE_CURRENT_BINARY_DIR}/plugin_archive)
  set(archive ${CMAKE_CURRENT_BINARY_DIR}/pluginArchive.zip)
  set(entries FFGLKorvantis.dll FFGLKorvantisTestCard.dll)
  set(stand_ins)
  foreach(entry ${entries})
    string(REPLACE ".dll" "" plugin ${entry})
    file(GENERATE OUTPUT ${stage_dir}/${entry}
         CONTENT "Stand-in for the ${plugin} FFGL plug-in. The real plug-in is a Windows binary built outside this project.\n")
    list(APPEND stand_ins ${stage_dir}/${entry})
  endforeach()
  add_custom_command(
    OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${archive}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip --mtime=2000-01-01 ${entries}
    WORKING_DIRECTORY ${stage_dir}
    DEPENDS ${stand_ins}
    COMMENT "Packing the plug-in archive"
    VERBATIM)
  set(${out_var} ${archive} PARENT_SCOPE)
endfunction()
