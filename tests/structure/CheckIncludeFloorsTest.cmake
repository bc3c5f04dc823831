# The floors check itself: a climb is caught however the include spells its path, and includes
# that stay on their floor or go down pass. Each case is a small tree of its own, checked by
# CheckIncludeFloors.cmake run as the build runs it.
# Run as: cmake -DWORK_DIR=<scratch folder> -P CheckIncludeFloorsTest.cmake

cmake_minimum_required(VERSION 3.22)

set(check "${CMAKE_CURRENT_LIST_DIR}/CheckIncludeFloors.cmake")
set(failures "")

# Case fields, separated by "|": name, including file, its include, whether the check must fail.
set(cases
    "a climb from the root|dsp/Low.cpp|assistant/High.h|fail"
    "a climb with ../|dsp/Low.cpp|../assistant/High.h|fail"
    "a climb with ../ from a subfolder|dsp/exciter/Low.cpp|../../assistant/High.h|fail"
    "a climb with ./ and ../|dsp/Low.cpp|./../processor/High.h|fail"
    "a climb through a folder and back|dsp/Low.cpp|dsp/../assistant/High.h|fail"
    "the whole processor from ui with ../|ui/panels/Panel.cpp|../../processor/GlanzwerkProcessor.h|fail"
    "down with ../|assistant/High.cpp|../dsp/Low.h|pass"
    "down from the root|assistant/High.cpp|dsp/Low.h|pass"
    "beside the file|dsp/exciter/Low.cpp|Stage.h|pass"
    "up within its own floor|dsp/exciter/Low.cpp|../Low.h|pass")

set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 source)
    list(GET fields 2 included)
    list(GET fields 3 expected)

    math(EXPR index "${index} + 1")
    set(tree "${WORK_DIR}/case-${index}")
    file(REMOVE_RECURSE "${tree}")
    # Every file an include may lead to exists, so that only the spelling decides.
    foreach(existing dsp/Low.h dsp/exciter/Stage.h assistant/High.h processor/High.h processor/GlanzwerkProcessor.h)
        file(WRITE "${tree}/${existing}" "#pragma once\n")
    endforeach()
    file(WRITE "${tree}/${source}" "#include \"${included}\"\n")

    execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${tree}" -P "${check}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

    if(expected STREQUAL "fail" AND result EQUAL 0)
        string(APPEND failures "  ${name}: ${source} with #include \"${included}\" passed\n")
    elseif(expected STREQUAL "fail" AND NOT output MATCHES "${source}")
        string(APPEND failures "  ${name}: the check failed without naming ${source}:\n${output}\n")
    elseif(expected STREQUAL "pass" AND NOT result EQUAL 0)
        string(APPEND failures "  ${name}: ${source} with #include \"${included}\" was refused:\n${output}\n")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")

if(failures)
    message(FATAL_ERROR "The floors check judged wrongly:\n${failures}")
endif()

list(LENGTH cases count)
message(STATUS "${count} cases judged as expected")
