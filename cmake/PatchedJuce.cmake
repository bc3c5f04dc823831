# Two JUCE sources compile from copies with a small fix applied (each patch's header says why): the
# VST3 wrapper and the Linux window peer. The copies live in the build tree and are made afresh at
# every configure; configure fails when a patch no longer applies, e.g. after a JUCE update.

find_program(GLANZWERK_PATCH_PROGRAM patch REQUIRED)
set(GLANZWERK_PATCHED_JUCE_DIR "${CMAKE_BINARY_DIR}/patched-juce")
file(REMOVE_RECURSE "${GLANZWERK_PATCHED_JUCE_DIR}")

# Copies <module>/<file> of JUCE into the build tree and applies the patch to the copy.
function(glanzwerk_patch_juce_file module file patch)
    set(original "${JUCE_MODULES_DIR}/${module}/${file}")
    set(copy_dir "${GLANZWERK_PATCHED_JUCE_DIR}/${module}")
    get_filename_component(file_dir "${file}" DIRECTORY)
    file(COPY "${original}" DESTINATION "${copy_dir}/${file_dir}")
    execute_process(
        COMMAND "${GLANZWERK_PATCH_PROGRAM}" --batch --forward --fuzz=0 --reject-file=- --no-backup-if-mismatch
                -p1 -i "${patch}"
        WORKING_DIRECTORY "${copy_dir}"
        RESULT_VARIABLE patch_result
        OUTPUT_VARIABLE patch_output
        ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
        message(FATAL_ERROR "${patch} no longer applies to ${original}:\n${patch_output}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch}")
endfunction()

# Has the module's target compile its <unit> from an unchanged copy next to the patched files, so
# that the unit's includes find the patched copies first; the include folder added here finds
# JUCE's own files for everything else.
function(glanzwerk_compile_juce_unit_from_copy target module unit include_dir)
    set(copy "${GLANZWERK_PATCHED_JUCE_DIR}/${module}/${unit}")
    file(COPY "${JUCE_MODULES_DIR}/${module}/${unit}" DESTINATION "${GLANZWERK_PATCHED_JUCE_DIR}/${module}")
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE ".*/${module}/${unit}$" "${copy}")
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES ${sources})
    target_include_directories(${target} INTERFACE "${include_dir}")
    set_source_files_properties("${copy}" PROPERTIES COMPILE_OPTIONS -w)
endfunction()

glanzwerk_patch_juce_file(juce_audio_plugin_client VST3/juce_VST3_Wrapper.cpp
    "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-private-data-size.patch")
# The wrapper copy's own includes ("../utility/...") find JUCE's files through the VST3 folder.
glanzwerk_compile_juce_unit_from_copy(juce_audio_plugin_client_VST3 juce_audio_plugin_client
    juce_audio_plugin_client_VST3.cpp "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")

glanzwerk_patch_juce_file(juce_gui_basics native/juce_linux_Windowing.cpp
    "${CMAKE_CURRENT_LIST_DIR}/juce-linux-idle-vblank.patch")
glanzwerk_compile_juce_unit_from_copy(juce_gui_basics juce_gui_basics
    juce_gui_basics.cpp "${JUCE_MODULES_DIR}/juce_gui_basics")
