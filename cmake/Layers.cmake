# Layers that the build enforces. Every include is written from the repository root
# ("console/database/LogDatabase.h"), so the root itself cannot be an include directory: it would
# show every header to every target. Instead each target has include roots of its own in the build
# tree that hold its folder path with links to its headers. A source sees the headers of its own
# target and of the targets it links, nothing else.
#
#   tarvex_target_headers(<target> <folder> [EXCLUDE <subfolder>...] [PRIVATE_HEADERS <header>...])
#
# Takes the headers below <folder>, without the EXCLUDEd subfolders (they belong to targets of
# their own). The public ones go to the target's public root, a usage requirement (PUBLIC, or
# INTERFACE for a header-only library); the PRIVATE_HEADERS (paths below <folder>) go to a private
# root that only the target's own sources see. A header added or removed re-runs the
# configuration, which makes the links anew.
#
#   tarvex_use_private_headers(<consumer> <target>)
#
# Gives <consumer> the private root of <target>, for a test or benchmark that has to reach behind
# the target's interface.

set(TARVEX_PUBLIC_HEADER_ROOTS ${CMAKE_BINARY_DIR}/include/public)
set(TARVEX_PRIVATE_HEADER_ROOTS ${CMAKE_BINARY_DIR}/include/private)

function(tarvex_target_headers TARGET FOLDER)
    cmake_parse_arguments(H "" "" "EXCLUDE;PRIVATE_HEADERS" ${ARGN})
    set(SOURCE_DIR ${CMAKE_SOURCE_DIR}/${FOLDER})
    set(PUBLIC_ROOT ${TARVEX_PUBLIC_HEADER_ROOTS}/${TARGET})
    set(PRIVATE_ROOT ${TARVEX_PRIVATE_HEADER_ROOTS}/${TARGET})
    foreach(HEADER IN LISTS H_PRIVATE_HEADERS)
        if(NOT EXISTS ${SOURCE_DIR}/${HEADER})
            message(FATAL_ERROR "tarvex_target_headers(${TARGET}): there is no ${FOLDER}/${HEADER}")
        endif()
    endforeach()
    get_target_property(TYPE ${TARGET} TYPE)
    if(TYPE STREQUAL "INTERFACE_LIBRARY" AND H_PRIVATE_HEADERS)
        message(FATAL_ERROR
            "tarvex_target_headers(${TARGET}): a header-only library has no private headers")
    endif()

    file(GLOB_RECURSE HEADERS CONFIGURE_DEPENDS RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h)
    # Links to headers that are gone go too.
    file(REMOVE_RECURSE ${PUBLIC_ROOT} ${PRIVATE_ROOT})
    file(MAKE_DIRECTORY ${PUBLIC_ROOT})
    foreach(HEADER IN LISTS HEADERS)
        set(OWN TRUE)
        foreach(SUBFOLDER IN LISTS H_EXCLUDE)
            string(FIND "${HEADER}" "${SUBFOLDER}/" POSITION)
            if(POSITION EQUAL 0)
                set(OWN FALSE)
            endif()
        endforeach()
        if(NOT OWN)
            continue()
        endif()
        if(HEADER IN_LIST H_PRIVATE_HEADERS)
            set(LINK ${PRIVATE_ROOT}/${FOLDER}/${HEADER})
        else()
            set(LINK ${PUBLIC_ROOT}/${FOLDER}/${HEADER})
        endif()
        get_filename_component(LINK_DIR ${LINK} DIRECTORY)
        file(MAKE_DIRECTORY ${LINK_DIR})
        file(CREATE_LINK ${SOURCE_DIR}/${HEADER} ${LINK} SYMBOLIC)
    endforeach()

    if(TYPE STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${TARGET} INTERFACE ${PUBLIC_ROOT})
    elseif(TYPE STREQUAL "EXECUTABLE")
        target_include_directories(${TARGET} PRIVATE ${PUBLIC_ROOT})
    else()
        target_include_directories(${TARGET} PUBLIC ${PUBLIC_ROOT})
    endif()
    if(H_PRIVATE_HEADERS)
        target_include_directories(${TARGET} PRIVATE ${PRIVATE_ROOT})
        set_property(TARGET ${TARGET} PROPERTY TARVEX_PRIVATE_HEADER_ROOT ${PRIVATE_ROOT})
    endif()
endfunction()

function(tarvex_use_private_headers CONSUMER TARGET)
    get_target_property(PRIVATE_ROOT ${TARGET} TARVEX_PRIVATE_HEADER_ROOT)
    if(NOT PRIVATE_ROOT)
        message(FATAL_ERROR
            "tarvex_use_private_headers(${CONSUMER} ${TARGET}): ${TARGET} has no private headers")
    endif()
    target_include_directories(${CONSUMER} PRIVATE ${PRIVATE_ROOT})
endfunction()
