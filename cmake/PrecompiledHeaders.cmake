# Precompiled headers. Most of a source's compile time goes into parsing the standard, Qt and
# GoogleTest headers that nearly every source includes; they are compiled once for each kind of
# target below and reused by every target of that kind:
#
#   core        QtCore and the standard library: every target
#   widgets     core with QtWidgets: the targets that link Qt6::Widgets
#   test        core with GoogleTest: the targets that link GTest::gtest
#   gui_test    widgets with GoogleTest
#
#   tarvex_precompile_headers()
#
# Called once at the end of the top CMakeLists.txt: gives every library and program of the tree
# the headers of its kind, so that a target added anywhere gets them without asking. GCC and
# Clang take a precompiled header only where each macro defined for it on the command line is
# defined alike, so each kind is compiled with the fewest macros its users share, and QtTest stays
# out (its headers test the per-folder QT_TESTCASE_BUILDDIR). Where a header does not fit, GCC
# parses it as text instead, which -Winvalid-pch reports.
#
# Off when the compiler runs through a launcher (ccache), which caches whole compiles and does not
# cache those that use a precompiled header unless it is configured for them; such a build also
# shows a source that uses a header without including it. CMAKE_DISABLE_PRECOMPILE_HEADERS turns
# them off too.

set(TARVEX_PCH_CORE
    <algorithm> <array> <atomic> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional>
    <span> <string> <thread> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QLocale>
    <QObject> <QRegularExpression> <QString> <QStringList> <QTemporaryDir> <QTimer>)
set(TARVEX_PCH_WIDGETS
    <QAction> <QApplication> <QDialog> <QHeaderView> <QImage> <QLabel> <QLineEdit> <QMdiArea>
    <QMdiSubWindow> <QMenu> <QPainter> <QPixmap> <QPushButton> <QVBoxLayout> <QWidget>)
set(TARVEX_PCH_TEST <gtest/gtest.h>)

# The targets of DIRECTORY and of the folders below it.
function(tarvex_targets_below DIRECTORY OUT)
    get_property(TARGETS DIRECTORY ${DIRECTORY} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(SUBDIRECTORIES DIRECTORY ${DIRECTORY} PROPERTY SUBDIRECTORIES)
    foreach(SUBDIRECTORY IN LISTS SUBDIRECTORIES)
        tarvex_targets_below(${SUBDIRECTORY} SUBDIRECTORY_TARGETS)
        list(APPEND TARGETS ${SUBDIRECTORY_TARGETS})
    endforeach()
    set(${OUT} ${TARGETS} PARENT_SCOPE)
endfunction()

# Whether TARGET links WANTED, directly or through the libraries it links.
function(tarvex_links_target TARGET WANTED OUT)
    set(PENDING ${TARGET})
    set(SEEN "")
    while(PENDING)
        list(POP_FRONT PENDING CURRENT)
        if(CURRENT STREQUAL WANTED)
            set(${OUT} TRUE PARENT_SCOPE)
            return()
        endif()
        if(CURRENT IN_LIST SEEN OR NOT TARGET ${CURRENT})
            continue()
        endif()
        list(APPEND SEEN ${CURRENT})
        get_target_property(ALIASED ${CURRENT} ALIASED_TARGET)
        if(ALIASED)
            list(APPEND PENDING ${ALIASED})
            continue()
        endif()
        get_target_property(IMPORTED ${CURRENT} IMPORTED)
        get_target_property(TYPE ${CURRENT} TYPE)
        set(LINKED "")
        if(NOT IMPORTED AND NOT TYPE STREQUAL "INTERFACE_LIBRARY")
            get_target_property(DIRECT ${CURRENT} LINK_LIBRARIES)
            if(DIRECT)
                list(APPEND LINKED ${DIRECT})
            endif()
        endif()
        get_target_property(INTERFACE ${CURRENT} INTERFACE_LINK_LIBRARIES)
        if(INTERFACE)
            list(APPEND LINKED ${INTERFACE})
        endif()
        foreach(ITEM IN LISTS LINKED)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" ITEM "${ITEM}")
            if(NOT ITEM MATCHES "\\$<")
                list(APPEND PENDING ${ITEM})
            endif()
        endforeach()
    endwhile()
    set(${OUT} FALSE PARENT_SCOPE)
endfunction()

# One target per kind that compiles its precompiled header.
function(tarvex_add_pch_target KIND)
    cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
    set(SOURCE ${CMAKE_BINARY_DIR}/pch/tarvex_pch_${KIND}.cpp)
    file(CONFIGURE OUTPUT ${SOURCE} CONTENT "// The precompiled header of the kind ${KIND}.\n")
    add_library(tarvex_pch_${KIND} OBJECT ${SOURCE})
    set_target_properties(tarvex_pch_${KIND} PROPERTIES AUTOMOC OFF)
    target_link_libraries(tarvex_pch_${KIND} PRIVATE ${P_LIBS})
    target_precompile_headers(tarvex_pch_${KIND} PRIVATE ${P_HEADERS})
endfunction()

function(tarvex_precompile_headers)
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS OR CMAKE_CXX_COMPILER_LAUNCHER)
        return()
    endif()
    tarvex_targets_below(${CMAKE_SOURCE_DIR} TARGETS)
    if(TARVEX_BUILD_TESTS)
        find_package(GTest REQUIRED)
    endif()

    tarvex_add_pch_target(core HEADERS ${TARVEX_PCH_CORE} LIBS Qt6::Core)
    tarvex_add_pch_target(widgets HEADERS ${TARVEX_PCH_CORE} ${TARVEX_PCH_WIDGETS} LIBS Qt6::Widgets)
    if(TARGET GTest::gtest)
        tarvex_add_pch_target(test HEADERS ${TARVEX_PCH_CORE} ${TARVEX_PCH_TEST} LIBS Qt6::Core GTest::gtest)
        tarvex_add_pch_target(gui_test HEADERS ${TARVEX_PCH_CORE} ${TARVEX_PCH_WIDGETS} ${TARVEX_PCH_TEST}
            LIBS Qt6::Widgets GTest::gtest)
    endif()

    foreach(TARGET_NAME IN LISTS TARGETS)
        get_target_property(TYPE ${TARGET_NAME} TYPE)
        if(NOT TYPE MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
            continue()
        endif()
        tarvex_links_target(${TARGET_NAME} Qt6::Widgets WIDGETS)
        set(TEST FALSE)
        if(TARGET GTest::gtest)
            tarvex_links_target(${TARGET_NAME} GTest::gtest TEST)
        endif()
        if(WIDGETS AND TEST)
            set(KIND gui_test)
        elseif(TEST)
            set(KIND test)
        elseif(WIDGETS)
            set(KIND widgets)
        else()
            set(KIND core)
        endif()
        target_precompile_headers(${TARGET_NAME} REUSE_FROM tarvex_pch_${KIND})
        # A program's moc file is mostly empty (tests include theirs in the .cpp): loading a
        # precompiled header would take it a second for nothing.
        get_target_property(AUTOMOC ${TARGET_NAME} AUTOMOC)
        if(AUTOMOC AND TYPE STREQUAL "EXECUTABLE")
            get_target_property(BINARY_DIR ${TARGET_NAME} BINARY_DIR)
            set_source_files_properties(${BINARY_DIR}/${TARGET_NAME}_autogen/mocs_compilation.cpp
                TARGET_DIRECTORY ${TARGET_NAME} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()
