# Fails when an #include "..." of the program's own sources runs against the layers:
#  1. a folder may include only the folders of its row in the table below;
#  2. a unit of the core library includes nothing of the report or gui library, and a unit of the report
#     library nothing of the gui library (a header belongs to the library that builds its .cpp).
# Run by CTest as: cmake -DSOURCE_DIR=... -DLIBRARIES=<file with the libraries' sources> -P CheckLayers.cmake
#
# Folder edges: from the bottom (db, grid, spreadsheet) to the top (app). A new edge means a new dependency
# between layers: add it here only when it is meant, with the reason in the commit.
cmake_minimum_required(VERSION 3.25)

set(ALLOWED_db           db helpers)
set(ALLOWED_grid         grid db)
set(ALLOWED_spreadsheet  spreadsheet grid db)
set(ALLOWED_helpers      helpers db spreadsheet receipts widgets)
set(ALLOWED_widgets      widgets grid db helpers)
set(ALLOWED_report       report db grid helpers receipts)
set(ALLOWED_reference    reference app db grid helpers receipts widgets)
set(ALLOWED_receipts     receipts app db grid helpers reference report spreadsheet widgets)
set(ALLOWED_customisation customisation app db grid helpers receipts reference report widgets)
set(ALLOWED_app          app db grid helpers receipts reference report spreadsheet widgets customisation)

include(${LIBRARIES})

# Which library builds each header's unit.
foreach(library core report gui)
    foreach(source ${${library}_SOURCES})
        string(REGEX REPLACE "\\.(cpp|h)$" "" unit "${source}")
        set(LIBRARY_OF_${unit} ${library})
    endforeach()
endforeach()
set(RANK_core 0)
set(RANK_report 1)
set(RANK_gui 2)

set(problems "")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/db/*.cpp ${SOURCE_DIR}/db/*.h
    ${SOURCE_DIR}/grid/*.cpp ${SOURCE_DIR}/grid/*.h ${SOURCE_DIR}/helpers/*.cpp ${SOURCE_DIR}/helpers/*.h
    ${SOURCE_DIR}/receipts/*.cpp ${SOURCE_DIR}/receipts/*.h ${SOURCE_DIR}/reference/*.cpp
    ${SOURCE_DIR}/reference/*.h ${SOURCE_DIR}/report/*.cpp ${SOURCE_DIR}/report/*.h
    ${SOURCE_DIR}/spreadsheet/*.cpp ${SOURCE_DIR}/spreadsheet/*.h ${SOURCE_DIR}/widgets/*.cpp
    ${SOURCE_DIR}/widgets/*.h ${SOURCE_DIR}/customisation/*.cpp ${SOURCE_DIR}/customisation/*.h)
foreach(file ${files})
    string(REGEX MATCH "^[^/]+" folder "${file}")
    string(REGEX REPLACE "\\.(cpp|h)$" "" unit "${file}")
    set(library "${LIBRARY_OF_${unit}}")
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"[^\"]+\"")
    foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
        string(REGEX MATCH "^[^/]+" target "${included}")
        if(NOT target STREQUAL included AND NOT target IN_LIST ALLOWED_${folder})
            string(APPEND problems "${file}: ${folder}/ may not include ${target}/ (${included})\n")
        endif()
        string(REGEX REPLACE "\\.(cpp|h)$" "" includedUnit "${included}")
        set(includedLibrary "${LIBRARY_OF_${includedUnit}}")
        if(library AND includedLibrary AND RANK_${includedLibrary} GREATER RANK_${library})
            string(APPEND problems
                   "${file}: the ${library} library may not include ${included} of the ${includedLibrary} library\n")
        endif()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Includes against the layers:\n${problems}")
endif()
list(LENGTH files count)
message(STATUS "Layers hold: ${count} files checked")
