# Shared helpers for the project's targets.

set(ZELTO_WARNINGS -Wall -Wextra)

# zelto_library(<name> [SHARED|STATIC] SOURCES ... LINKS ...)
function(zelto_library name)
  cmake_parse_arguments(ZL "SHARED;STATIC" "" "SOURCES;LINKS" ${ARGN})
  set(kind STATIC)
  if(ZL_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${ZL_SOURCES})
  target_compile_options(${name} PRIVATE ${ZELTO_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ZL_LINKS})
endfunction()

# zelto_c_entries(<shared library> <symbol>...): the library exports those C entries and nothing else.
# The static platform libraries it links were built with default visibility; a version script keeps
# their C++ symbols (and any copy of Qt resources) inside the library, so two libraries loaded into one
# process never bind to each other's copies.
function(zelto_c_entries name)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}.exports")
  list(JOIN ARGN "; " globals)
  file(WRITE "${script}" "{\n  global: ${globals};\n  local: *;\n};\n")
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                           LINK_DEPENDS "${script}")
  target_link_options(${name} PRIVATE "LINKER:--version-script=${script}" "LINKER:--no-undefined")
endfunction()

# zelto_test(<name> SOURCES ... LINKS ...): one GoogleTest binary, registered with CTest.
# Tests run on Qt's offscreen platform, with their own Zelto root and runtime folder.
function(zelto_test name)
  cmake_parse_arguments(ZT "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ZT_SOURCES})
  target_compile_options(${name} PRIVATE ${ZELTO_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ZT_LINKS} GTest::gtest GTest::gmock)
  if(NOT ZT_SOURCES MATCHES "main\\.cpp")
    target_link_libraries(${name} PRIVATE zelto_testmain)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZELTO_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()

# Adds every subfolder that has a CMakeLists.txt, so that sibling folders can grow independently.
# ZELTO_SKIP (a list of folders relative to the source root) leaves some out of a partial build.
set(ZELTO_SKIP "" CACHE STRING "Folders (relative to the source root) left out of this build")
macro(zelto_add_subfolders)
  file(GLOB _zelto_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _zelto_children)
  foreach(_child IN LISTS _zelto_children)
    file(RELATIVE_PATH _zelto_rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${_child})
    if(_zelto_rel IN_LIST ZELTO_SKIP)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
