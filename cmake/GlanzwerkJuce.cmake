# JUCE configuration shared by every target that compiles JUCE modules.

pkg_check_modules(GLANZWERK_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
pkg_check_modules(GLANZWERK_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(GLANZWERK_IMAGES REQUIRED IMPORTED_TARGET libpng libjpeg)

# The same warnings for every target of the project. JUCE's headers count as system headers, so
# only our own code is judged.
function(glanzwerk_add_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-unused-parameter)
    endif()
    target_include_directories(${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
endfunction()

# JUCE's module sources compile inside the target that links them; their warnings are JUCE's to fix.
# Each is a whole module already and configures it before its includes, so none is batched with
# other units (cmake/BuildInBatches.cmake).
# Source properties hold for the directory that calls this, so it is called at the top.
file(GLOB GLANZWERK_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp")
function(glanzwerk_quiet_juce_sources)
    set_source_files_properties(${GLANZWERK_JUCE_MODULE_SOURCES} PROPERTIES COMPILE_OPTIONS -w SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Debian's JUCE carries no bundled codec or image sources: the system libraries stand in.
set(GLANZWERK_JUCE_SYSTEM_LIBRARY_DEFINITIONS
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0)

function(glanzwerk_configure_juce_core_target target)
    target_compile_definitions(${target} PUBLIC
        ${GLANZWERK_JUCE_SYSTEM_LIBRARY_DEFINITIONS}
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1)
    target_link_libraries(${target} PUBLIC PkgConfig::GLANZWERK_ZLIB)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

function(glanzwerk_configure_juce_target target)
    glanzwerk_configure_juce_core_target(${target})
    target_compile_definitions(${target} PUBLIC
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        JUCE_VST3_CAN_REPLACE_VST2=0)
    target_link_libraries(${target} PUBLIC
        PkgConfig::GLANZWERK_CODECS
        PkgConfig::GLANZWERK_IMAGES)
endfunction()
