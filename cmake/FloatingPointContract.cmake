# The wide (SIMD) forms keep each lane's bits equal to the plain form only when no multiply and add
# fuses: a target with FMA would round once where the plain form rounds twice. The DSP templates
# compile in every library, program, test and benchmark of the project, so every unit gets the flag,
# not only the signal library (x86-64's baseline has no FMA, which would hide the difference there).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-ffp-contract=off)
endif()
