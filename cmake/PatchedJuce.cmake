# JUCE sources that compile from copies with a small fix applied (each patch's header says why): the
# VST3 wrapper, the Linux window peer, the standalone window, the audio settings, the
# ALSA device scan and the ALSA and Windows audio devices' channel names. The copies live in the build tree.
# Each patch names the JUCE version it was made for, and configure stops on any other version or
# when a patch no longer applies, rather than build JUCE's unpatched file. A copy is rewritten only
# when its content changes, so configuring again recompiles nothing.

find_program(GLANZWERK_PATCH_PROGRAM patch REQUIRED)
set(GLANZWERK_PATCHED_JUCE_DIR "${CMAKE_BINARY_DIR}/patched-juce")
set(GLANZWERK_PATCH_WORK_DIR "${CMAKE_BINARY_DIR}/patched-juce-work")

# Puts <source> at <destination>, leaving the destination and its time stamp alone when it holds the
# same bytes already.
function(glanzwerk_place_juce_copy source destination)
    get_filename_component(destination_dir "${destination}" DIRECTORY)
    file(MAKE_DIRECTORY "${destination_dir}")
    file(COPY_FILE "${source}" "${destination}" ONLY_IF_DIFFERENT)
    set_property(GLOBAL APPEND PROPERTY GLANZWERK_PLACED_JUCE_COPIES "${destination}")
endfunction()

# Copies <module>/<file> of JUCE unchanged next to the patched files.
function(glanzwerk_copy_juce_file module file)
    glanzwerk_place_juce_copy("${JUCE_MODULES_DIR}/${module}/${file}" "${GLANZWERK_PATCHED_JUCE_DIR}/${module}/${file}")
endfunction()

# Copies <module>/<file> of JUCE into the build tree with the patches after it applied in turn
# (fixes of different faults in one file stay apart, one patch each).
function(glanzwerk_patch_juce_file module file)
    set(original "${JUCE_MODULES_DIR}/${module}/${file}")
    foreach(patch IN LISTS ARGN)
        get_filename_component(patch_name "${patch}" NAME)
        file(STRINGS "${patch}" made_for REGEX "^Made for JUCE [0-9.]+$" LIMIT_COUNT 1)
        string(REPLACE "Made for JUCE " "" made_for "${made_for}")
        if(NOT made_for)
            message(FATAL_ERROR "cmake/${patch_name} names no JUCE version (a line \"Made for JUCE x.y.z\")")
        endif()
        if(NOT JUCE_VERSION VERSION_EQUAL made_for)
            message(FATAL_ERROR "cmake/${patch_name} was made for JUCE ${made_for}, found JUCE ${JUCE_VERSION}: "
                                "check whether the fix is still needed, then renew or remove the patch")
        endif()
        if(NOT EXISTS "${original}")
            message(FATAL_ERROR "cmake/${patch_name} patches ${module}/${file}, which JUCE ${JUCE_VERSION} lacks")
        endif()
    endforeach()

    # Patched in a scratch folder first, so that the copy the build compiles changes only with its content.
    set(work_dir "${GLANZWERK_PATCH_WORK_DIR}/${module}")
    file(REMOVE_RECURSE "${work_dir}")
    get_filename_component(file_dir "${file}" DIRECTORY)
    file(COPY "${original}" DESTINATION "${work_dir}/${file_dir}")
    foreach(patch IN LISTS ARGN)
        get_filename_component(patch_name "${patch}" NAME)
        execute_process(
            COMMAND "${GLANZWERK_PATCH_PROGRAM}" --batch --forward --fuzz=0 --reject-file=- --no-backup-if-mismatch
                    -p1 -i "${patch}"
            WORKING_DIRECTORY "${work_dir}"
            RESULT_VARIABLE patch_result
            OUTPUT_VARIABLE patch_output
            ERROR_VARIABLE patch_output)
        if(NOT patch_result EQUAL 0)
            message(FATAL_ERROR "cmake/${patch_name} no longer applies to ${original}:\n${patch_output}")
        endif()
    endforeach()
    glanzwerk_place_juce_copy("${work_dir}/${file}" "${GLANZWERK_PATCHED_JUCE_DIR}/${module}/${file}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" ${ARGN})
    set_property(GLOBAL APPEND PROPERTY GLANZWERK_PATCHED_FILES_${module} "${file}")
endfunction()

# Has the module's target compile its <unit> from an unchanged copy next to the patched files, so
# that the unit's includes find the patched copies first; the include folder added here finds
# JUCE's own files for everything else. Stops when the target does not compile JUCE's unit, since
# the patched files would then never be built. The unit's command line carries a digest of the names
# of the module's patched files: a copy added later shadows JUCE's file unseen by the lists of
# includes that the build and the compiler cache keep, while a changed command line is seen by both.
function(glanzwerk_compile_juce_unit_from_copy target module unit include_dir)
    set(copy "${GLANZWERK_PATCHED_JUCE_DIR}/${module}/${unit}")
    glanzwerk_copy_juce_file(${module} ${unit})
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE ".*/${module}/${unit}$" "${copy}")
    if(NOT copy IN_LIST sources)
        message(FATAL_ERROR "${target} does not compile ${module}/${unit} in JUCE ${JUCE_VERSION}: "
                            "the patched copies next to it would not be built")
    endif()
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES ${sources})
    target_include_directories(${target} INTERFACE "${include_dir}")
    get_property(patched_files GLOBAL PROPERTY GLANZWERK_PATCHED_FILES_${module})
    string(MD5 patched_digest "${patched_files}")
    set_source_files_properties("${copy}" PROPERTIES COMPILE_OPTIONS -w SKIP_UNITY_BUILD_INCLUSION ON
                                COMPILE_DEFINITIONS "GLANZWERK_PATCHED_JUCE_COPIES=${patched_digest}")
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

# The standalone unit includes the application file, which includes the window: both come from the
# copies, the application file's own includes ("../utility/...") through the Standalone folder.
glanzwerk_patch_juce_file(juce_audio_plugin_client Standalone/juce_StandaloneFilterWindow.h
    "${CMAKE_CURRENT_LIST_DIR}/juce-standalone-window-texts.patch"
    "${CMAKE_CURRENT_LIST_DIR}/juce-standalone-state-dialogs.patch")
glanzwerk_copy_juce_file(juce_audio_plugin_client Standalone/juce_StandaloneFilterApp.cpp)
glanzwerk_compile_juce_unit_from_copy(juce_audio_plugin_client_Standalone juce_audio_plugin_client
    juce_audio_plugin_client_Standalone.cpp "${JUCE_MODULES_DIR}/juce_audio_plugin_client/Standalone")

# The audio settings and the devices' channel names pass their texts through JUCE's translation.
glanzwerk_patch_juce_file(juce_audio_utils gui/juce_AudioDeviceSelectorComponent.cpp
    "${CMAKE_CURRENT_LIST_DIR}/juce-device-selector-texts.patch")
glanzwerk_compile_juce_unit_from_copy(juce_audio_utils juce_audio_utils
    juce_audio_utils.cpp "${JUCE_MODULES_DIR}/juce_audio_utils")

glanzwerk_patch_juce_file(juce_audio_devices native/juce_linux_ALSA.cpp
    "${CMAKE_CURRENT_LIST_DIR}/juce-alsa-channel-names.patch"
    "${CMAKE_CURRENT_LIST_DIR}/juce-alsa-jack-probe.patch")
glanzwerk_patch_juce_file(juce_audio_devices native/juce_win32_WASAPI.cpp
    "${CMAKE_CURRENT_LIST_DIR}/juce-wasapi-channel-names.patch")
glanzwerk_compile_juce_unit_from_copy(juce_audio_devices juce_audio_devices
    juce_audio_devices.cpp "${JUCE_MODULES_DIR}/juce_audio_devices")

# A copy left from a patch that has since been removed would still shadow JUCE's own file (a unit's
# includes find the copies first): every file in the copies' folder that was not placed above goes.
file(GLOB_RECURSE glanzwerk_juce_copies_found "${GLANZWERK_PATCHED_JUCE_DIR}/*")
get_property(glanzwerk_juce_copies_placed GLOBAL PROPERTY GLANZWERK_PLACED_JUCE_COPIES)
foreach(copy IN LISTS glanzwerk_juce_copies_found)
    if(NOT copy IN_LIST glanzwerk_juce_copies_placed)
        file(REMOVE "${copy}")
    endif()
endforeach()
