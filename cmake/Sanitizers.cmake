# Instrumented builds, each in a build folder of its own (the Makefile's "sanitize" and "fuzz"):
#
#   TARVEX_SANITIZE   every target with AddressSanitizer and UndefinedBehaviorSanitizer; undefined
#                     behaviour ends the program, so that a test cannot pass over it.
#   TARVEX_FUZZ       clang only: every library also instrumented for libFuzzer, and the fuzz
#                     targets of tests/fuzz, which link libFuzzer's main.
#
# Included before the first target, so that every target of the tree is built the same way.

option(TARVEX_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TARVEX_FUZZ "Build the libFuzzer targets of tests/fuzz (clang)" OFF)

if(TARVEX_SANITIZE OR TARVEX_FUZZ)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(TARVEX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's check of dynamic types reports a call through a pointer to a member function of a
    # base class that is not the first base (valid C++, which clang's check passes), and its
    # probe of the object's memory needs a free descriptor, which a test of descriptor shortage
    # leaves none of. The fuzz build (clang) keeps the check.
    add_compile_options(-fno-sanitize=vptr)
endif()

if(TARVEX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TARVEX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage for libFuzzer in every library; only the fuzz targets link its main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
