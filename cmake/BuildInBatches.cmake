# Most of the time a unit of ours takes to compile goes into parsing JUCE's (and GoogleTest's)
# headers. A target built in batches compiles its own files eight at a time, each batch as one unit
# that parses those headers once: that takes some 45 % off building the tree from cold on two
# cores. Files in a batch share one translation unit, so names at file scope (anonymous namespaces
# included) must differ between the files of one target; a file that cannot follow this is marked
# SKIP_UNITY_BUILD_INCLUSION and compiles on its own.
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
