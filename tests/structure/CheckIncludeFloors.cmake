# Checks that every project include runs down the floors (bench → ui → bridge → processor →
# assistant and reference → audiofiles and json → dsp) and that ui/ and bridge/ see the whole
# processor only where the editor or the bridge is created. The song decoders (audiofiles/) and the
# bounded reader of outside JSON (json/) sit below everything that reads songs or outside JSON, and
# the signal code never reaches up to them.
# Run as: cmake -DSOURCE_DIR=<repository> -P CheckIncludeFloors.cmake

cmake_minimum_required(VERSION 3.22)

set(floor_dsp 0)
set(floor_audiofiles 1)
set(floor_json 1)
set(floor_assistant 2)
set(floor_reference 2)
set(floor_processor 3)
set(floor_bridge 4)
set(floor_ui 5)
set(floor_bench 6)

# The only ui/ and bridge/ files that include the processor's own header.
set(processor_header_users ui/editor/GlanzwerkEditor.cpp)

# Where an include leads, relative to the repository, as the compiler looks for it: a path spelled
# with "./" or "../" beside the including file, any other beside it when it is there and else from
# the repository's root. Its "." and ".." steps are resolved, so that a climb spelled with them
# ("../assistant/…" from a lower folder) is seen like any other.
function(resolve_include source included result)
    get_filename_component(source_dir "${source}" DIRECTORY)
    cmake_path(APPEND source_dir "${included}" OUTPUT_VARIABLE beside)
    cmake_path(NORMAL_PATH beside)

    if(included MATCHES "^\\.\\.?/" OR EXISTS "${SOURCE_DIR}/${beside}")
        set(${result} "${beside}" PARENT_SCOPE)
    else()
        cmake_path(SET from_root NORMALIZE "${included}")
        set(${result} "${from_root}" PARENT_SCOPE)
    endif()
endfunction()

set(problems "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/dsp/*.h" "${SOURCE_DIR}/dsp/*.cpp"
     "${SOURCE_DIR}/audiofiles/*.h" "${SOURCE_DIR}/audiofiles/*.cpp"
     "${SOURCE_DIR}/json/*.h" "${SOURCE_DIR}/json/*.cpp"
     "${SOURCE_DIR}/assistant/*.h" "${SOURCE_DIR}/assistant/*.cpp"
     "${SOURCE_DIR}/reference/*.h" "${SOURCE_DIR}/reference/*.cpp"
     "${SOURCE_DIR}/processor/*.h" "${SOURCE_DIR}/processor/*.cpp"
     "${SOURCE_DIR}/bridge/*.h" "${SOURCE_DIR}/bridge/*.cpp"
     "${SOURCE_DIR}/ui/*.h" "${SOURCE_DIR}/ui/*.cpp"
     "${SOURCE_DIR}/bench/*.h" "${SOURCE_DIR}/bench/*.cpp")

foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" folder "${source}")
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")

    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" spelled "${line}")
        resolve_include("${source}" "${spelled}" included)
        string(REGEX MATCH "^[^/]+" included_folder "${included}")

        if(NOT DEFINED floor_${included_folder})
            continue() # JUCE, generated headers and other outside includes
        endif()

        if(${floor_${included_folder}} GREATER ${floor_${folder}})
            string(APPEND problems "  ${source} climbs to ${included}\n")
        endif()

        if(included STREQUAL "processor/GlanzwerkProcessor.h" AND folder MATCHES "^(ui|bridge)$"
           AND NOT source IN_LIST processor_header_users)
            string(APPEND problems "  ${source} includes the whole processor instead of its faces\n")
        endif()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Includes that break the floors:\n${problems}")
endif()

list(LENGTH sources count)
message(STATUS "${count} files checked: every include runs down the floors")
