# The version resource of a program: the values that CVersionInfo (Common/VersionInfo.h) reads.
#
#   tarvex_version_resource(<target> PRODUCT_NAME <name>
#       [FILE_DESCRIPTION <text>] [VERSION <x.y.z>] [BUILD_NUMBER <n>]
#       [COMPANY <name>] [COPYRIGHT <text>] [SPECIAL_BUILD <text>])
#
# Generates <target>_version.cpp in the build tree and adds it to the program's sources. Values
# not given come from the project: TARVEX_COMPANY_NAME, TARVEX_COPYRIGHT, TARVEX_BUILD_NUMBER
# and the project version.

set(TARVEX_COMPANY_NAME "Tarvex AG" CACHE STRING "Company name in the programs' version information")
set(TARVEX_COPYRIGHT "Copyright (C) 2026 Tarvex AG" CACHE STRING "Legal notice in the programs' version information")
set(TARVEX_BUILD_NUMBER "1" CACHE STRING "Build number of this build (a whole number)")
set(TARVEX_VERSION_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionResource.cpp.in)

# A value as the body of a C++ u"" literal.
function(tarvex_cxx_literal OUT VALUE)
    string(REPLACE "\\" "\\\\" VALUE "${VALUE}")
    string(REPLACE "\"" "\\\"" VALUE "${VALUE}")
    set(${OUT} "${VALUE}" PARENT_SCOPE)
endfunction()

function(tarvex_version_resource TARGET)
    cmake_parse_arguments(V "" "PRODUCT_NAME;FILE_DESCRIPTION;VERSION;BUILD_NUMBER;COMPANY;COPYRIGHT;SPECIAL_BUILD" "" ${ARGN})
    if(NOT V_PRODUCT_NAME)
        message(FATAL_ERROR "tarvex_version_resource(${TARGET}): PRODUCT_NAME is required")
    endif()
    if(NOT DEFINED V_VERSION)
        set(V_VERSION ${PROJECT_VERSION})
    endif()
    if(NOT DEFINED V_BUILD_NUMBER)
        set(V_BUILD_NUMBER ${TARVEX_BUILD_NUMBER})
    endif()
    if(NOT V_BUILD_NUMBER MATCHES "^[0-9]+$")
        message(FATAL_ERROR "tarvex_version_resource(${TARGET}): the build number must be a whole number")
    endif()
    if(NOT DEFINED V_COMPANY)
        set(V_COMPANY ${TARVEX_COMPANY_NAME})
    endif()
    if(NOT DEFINED V_COPYRIGHT)
        set(V_COPYRIGHT ${TARVEX_COPYRIGHT})
    endif()
    if(NOT DEFINED V_FILE_DESCRIPTION)
        set(V_FILE_DESCRIPTION ${V_PRODUCT_NAME})
    endif()

    set(VALUES
        CompanyName "${V_COMPANY}"
        FileDescription "${V_FILE_DESCRIPTION}"
        FileVersion "${V_VERSION}.${V_BUILD_NUMBER}"
        InternalName "${TARGET}"
        LegalCopyright "${V_COPYRIGHT}"
        OriginalFilename "${TARGET}"
        ProductName "${V_PRODUCT_NAME}"
        ProductVersion "${V_VERSION}")
    # A value that is not given is absent, not empty.
    if(V_SPECIAL_BUILD)
        list(APPEND VALUES SpecialBuild "${V_SPECIAL_BUILD}")
    endif()

    set(VERSION_VALUES "")
    list(LENGTH VALUES COUNT)
    math(EXPR LAST "${COUNT} - 1")
    foreach(I RANGE 0 ${LAST} 2)
        math(EXPR J "${I} + 1")
        list(GET VALUES ${I} NAME)
        list(GET VALUES ${J} VALUE)
        tarvex_cxx_literal(VALUE "${VALUE}")
        string(APPEND VERSION_VALUES "    {u\"${NAME}\", u\"${VALUE}\"},\n")
    endforeach()
    set(VERSION_BUILD_NUMBER ${V_BUILD_NUMBER})

    set(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_version.cpp)
    configure_file(${TARVEX_VERSION_TEMPLATE} ${OUTPUT} @ONLY)
    target_sources(${TARGET} PRIVATE ${OUTPUT})
endfunction()
