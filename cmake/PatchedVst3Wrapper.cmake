# The VST3 client compiles from a copy of JUCE's VST3 wrapper with one small fix applied (see the
# patch's header for why). The copy lives in the build tree and is made afresh at every configure;
# configure fails when the patch no longer applies, e.g. after a JUCE update.

find_program(GLANZWERK_PATCH_PROGRAM patch REQUIRED)

set(GLANZWERK_VST3_WRAPPER_ORIGINAL "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(GLANZWERK_VST3_WRAPPER_PATCH "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-private-data-size.patch")
set(GLANZWERK_PATCHED_CLIENT_DIR "${CMAKE_BINARY_DIR}/patched-juce/juce_audio_plugin_client")

file(REMOVE_RECURSE "${GLANZWERK_PATCHED_CLIENT_DIR}")
file(COPY "${GLANZWERK_VST3_WRAPPER_ORIGINAL}" DESTINATION "${GLANZWERK_PATCHED_CLIENT_DIR}/VST3")
execute_process(
    COMMAND "${GLANZWERK_PATCH_PROGRAM}" --batch --forward --fuzz=0 --reject-file=- --no-backup-if-mismatch
            -p1 -i "${GLANZWERK_VST3_WRAPPER_PATCH}"
    WORKING_DIRECTORY "${GLANZWERK_PATCHED_CLIENT_DIR}"
    RESULT_VARIABLE patch_result
    OUTPUT_VARIABLE patch_output
    ERROR_VARIABLE patch_output)
if(NOT patch_result EQUAL 0)
    message(FATAL_ERROR "${GLANZWERK_VST3_WRAPPER_PATCH} no longer applies to ${GLANZWERK_VST3_WRAPPER_ORIGINAL}:\n${patch_output}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${GLANZWERK_VST3_WRAPPER_ORIGINAL}" "${GLANZWERK_VST3_WRAPPER_PATCH}")

# JUCE's juce_audio_plugin_client_VST3.cpp only includes VST3/juce_VST3_Wrapper.cpp; the copy's
# own includes ("../utility/...") still find JUCE's files through the include folder below.
set(GLANZWERK_PATCHED_VST3_CLIENT "${GLANZWERK_PATCHED_CLIENT_DIR}/juce_audio_plugin_client_VST3.cpp")
file(WRITE "${GLANZWERK_PATCHED_VST3_CLIENT}" "#include \"VST3/juce_VST3_Wrapper.cpp\"\n")

get_target_property(vst3_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM vst3_client_sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$" "${GLANZWERK_PATCHED_VST3_CLIENT}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${vst3_client_sources})
target_include_directories(juce_audio_plugin_client_VST3 INTERFACE
    "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")
set_source_files_properties("${GLANZWERK_PATCHED_VST3_CLIENT}" PROPERTIES COMPILE_OPTIONS -w)
