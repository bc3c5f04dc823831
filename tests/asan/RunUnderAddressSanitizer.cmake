# CTest driver: configures and builds tests/asan as a project of its own under the main build
# folder, then runs its decoder tests under AddressSanitizer. Prints "AddressSanitizer
# unavailable" (which CTest reports as skipped) when the compiler cannot build with it.
#
# Expects: SOURCE_DIR (tests/asan), BINARY_DIR, GENERATOR, CXX_COMPILER, LAUNCHER (may be empty),
# FILTER (a GoogleTest filter).
set(configure_args -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G "${GENERATOR}"
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
if(LAUNCHER)
    list(APPEND configure_args "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}" "-DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" ${configure_args}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Configuring the AddressSanitizer build failed:\n${output}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}" --target glanzwerk_asan_decoder_tests --parallel 3
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Building the AddressSanitizer build failed:\n${output}")
endif()

set(test_program "${BINARY_DIR}/glanzwerk_asan_decoder_tests")
if(NOT EXISTS "${test_program}")
    message("AddressSanitizer unavailable with ${CXX_COMPILER}: nothing to run")
    return()
endif()

execute_process(COMMAND "${test_program}" "--gtest_filter=${FILTER}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "glanzwerk_asan_decoder_tests failed under AddressSanitizer (exit ${result})")
endif()
