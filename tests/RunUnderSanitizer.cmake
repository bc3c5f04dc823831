# CTest driver: configures and builds a sanitizer project (tests/asan or tests/tsan) as a project of
# its own under the main build folder, then runs one of its test programs. Fails with one plain line
# when the compiler cannot build with the sanitizer; prints "<SANITIZER> unavailable" (which CTest
# reports as skipped) when the kernel leaves its runtime no room to work.
#
# Expects: SANITIZER (its name, e.g. ThreadSanitizer), SOURCE_DIR, BINARY_DIR, GENERATOR,
# CXX_COMPILER, LAUNCHER (may be empty), TEST_TARGET, FILTER (optional; a GoogleTest filter).
set(configure_args -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G "${GENERATOR}"
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
if(LAUNCHER)
    list(APPEND configure_args "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}" "-DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" ${configure_args}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    # The project stops at its first check when the compiler lacks the sanitizer: say just that.
    if(output MATCHES "${SANITIZER} is not available")
        message(FATAL_ERROR "${SANITIZER} is not available with ${CXX_COMPILER}, so ${TEST_TARGET} cannot run: "
                            "install the sanitizer's runtime library for this compiler, or configure with one that has it.")
    endif()
    message(FATAL_ERROR "Configuring the ${SANITIZER} build failed:\n${output}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}" --target "${TEST_TARGET}" --parallel 3
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Building the ${SANITIZER} build failed:\n${output}")
endif()

set(test_command "${BINARY_DIR}/${TEST_TARGET}")
if(FILTER)
    list(APPEND test_command "--gtest_filter=${FILTER}")
endif()

execute_process(COMMAND ${test_command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

# Some kernels place memory where a sanitizer's runtime cannot work; without address randomisation it can.
if(NOT result EQUAL 0 AND output MATCHES "unexpected memory mapping|failed to (allocate|reserve)")
    find_program(SETARCH setarch)
    if(NOT SETARCH)
        message("${SANITIZER} unavailable: its runtime cannot map its memory here\n${output}")
        return()
    endif()
    execute_process(COMMAND "${SETARCH}" -R ${test_command}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
endif()

message("${output}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_TARGET} failed under ${SANITIZER} (exit ${result})")
endif()
