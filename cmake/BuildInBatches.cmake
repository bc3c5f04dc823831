# Most of the time a unit of ours takes to compile goes into parsing JUCE's (and GoogleTest's)
# headers. A target built in batches compiles its own files eight at a time, each batch as one unit
# that parses those headers once. Files in a batch share one translation unit, so names at file
# scope (anonymous namespaces included) must differ between the files of one target. Test files
# whose helpers go by common names (pi, rate, run, ...) keep them, and their cases, in a namespace
# named after the file.
#
# A warm rebuild after one edit compiles the edited file's whole batch; while editing, configure
# with -DGLANZWERK_BUILD_IN_BATCHES=OFF to compile every file on its own.
option(GLANZWERK_BUILD_IN_BATCHES "Compile each target's own files eight at a time (a faster cold build)" ON)

function(glanzwerk_build_in_batches target)
    if(GLANZWERK_BUILD_IN_BATCHES)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        # In a batch every file but the batch's own is an included one, and GCC warns for each test
        # fixture of an anonymous namespace that a test class derives from it there; alone the same
        # file gives no warning, and the class is still the file's own.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

# Units that compile Highway's wide forms for every SIMD target pass 32-byte vectors by value, and
# GCC notes in each that this passing changed in GCC 4.6. No code built by an older compiler meets
# ours, so the note says nothing here. Such a unit includes itself once per target, so it is never
# batched with others.
function(glanzwerk_set_vector_unit_properties)
    foreach(source IN LISTS ARGN)
        if(source MATCHES "\\.cpp$")
            file(STRINGS "${source}" every_target REGEX "#include <hwy/foreach_target\\.h>" LIMIT_COUNT 1)
            if(every_target)
                set_property(SOURCE "${source}" APPEND PROPERTY COMPILE_OPTIONS -Wno-psabi)
                set_property(SOURCE "${source}" PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endif()
    endforeach()
endfunction()
