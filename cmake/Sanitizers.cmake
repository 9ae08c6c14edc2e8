# Instrumented builds, each in a build folder of its own (the Makefile's "sanitize"):
#
#   TARVEX_SANITIZE   every target with AddressSanitizer and UndefinedBehaviorSanitizer; undefined
#                     behaviour ends the program, so that a test cannot pass over it.
#
# Included before the first target, so that every target of the tree is built the same way.

option(TARVEX_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(TARVEX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(TARVEX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's check of dynamic types reports a call through a pointer to a member function of a
    # base class that is not the first base (valid C++, which clang's check passes), and its
    # probe of the object's memory needs a free descriptor, which a test of descriptor shortage
    # leaves none of.
    add_compile_options(-fno-sanitize=vptr)
endif()

