# Helpers shared by every folder's CMakeLists.txt.

# rz_add_library(NAME SOURCES... [QT] [WIDGETS] [LIBS libs...])
#   A static library whose headers are reached from the project root
#   (#include "app/CardFields.h"). QT turns on moc and links Qt Core and Gui;
#   WIDGETS links Qt Widgets as well.
function(rz_add_library name)
  cmake_parse_arguments(A "QT;WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_QT OR A_WIDGETS)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui)
    target_precompile_headers(${name} PRIVATE <QtCore/QString> <QtCore/QByteArray> <QtCore/QList>)
  endif()
  if(A_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# rz_add_gtest(NAME PREFIX SOURCES... [GUI] [LIBS libs...] [ENV VAR=VALUE...])
#   A GoogleTest executable whose cases run under CTest as "<PREFIX>.<Suite>.<Case>",
#   so `ctest -R PREFIX` picks one area. GUI tests get a QApplication on the
#   offscreen platform. Tests run with the test's source folder as working folder
#   unless WORKDIR is given.
function(rz_add_gtest name prefix)
  cmake_parse_arguments(A "GUI" "WORKDIR" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT RZ_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(A_GUI)
    target_link_libraries(${name} PRIVATE rz_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE rz_test_main)
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen"
          "RZ_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "RZ_BINARY_DIR=${PROJECT_BINARY_DIR}"
          "RZ_PYTHON=/usr/bin/python3"
          ${A_ENV})
  set(workdir "${CMAKE_CURRENT_SOURCE_DIR}")
  if(A_WORKDIR)
    set(workdir "${A_WORKDIR}")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${prefix}."
    WORKING_DIRECTORY "${workdir}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()

# rz_add_bench(NAME SOURCES... [LIBS libs...])
function(rz_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT RZ_BUILD_BENCH)
    return()
  endif()
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main ${A_LIBS})
endfunction()

# rz_add_subfolders(): add_subdirectory for every direct or nested sub-folder of
# the current folder that has a CMakeLists.txt (each one standalone: parents
# never add their children themselves).
function(rz_add_subfolders)
  cmake_parse_arguments(A "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  list(SORT lists)
  foreach(f IN LISTS lists)
    get_filename_component(d "${f}" DIRECTORY)
    if(NOT d IN_LIST A_EXCLUDE)
      add_subdirectory("${d}")
    endif()
  endforeach()
endfunction()

# rz_glob_tests(LIBS libs... [GUI_LIBS libs...])
#   One test executable per *Test.cpp in the current folder: FooBarTest.cpp
#   becomes target test_<folder>_foobar with CTest prefix "foobar". Files named
#   *GuiTest.cpp get a QApplication (offscreen) and GUI_LIBS as well. Helper
#   sources shared by the tests of a folder go in *Fixture.cpp files, compiled
#   into every test of the folder.
function(rz_glob_tests)
  cmake_parse_arguments(A "" "" "LIBS;GUI_LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  file(GLOB fixtures CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Fixture.cpp")
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  foreach(t IN LISTS tests)
    get_filename_component(stem "${t}" NAME_WE)
    string(REGEX REPLACE "Test$" "" base "${stem}")
    string(TOLOWER "${base}" prefix)
    if(stem MATCHES "GuiTest$")
      string(REGEX REPLACE "gui$" "" prefix "${prefix}")
      rz_add_gtest(test_${folder}_${prefix}_gui ${prefix} GUI SOURCES ${t} ${fixtures} LIBS ${A_LIBS} ${A_GUI_LIBS})
    else()
      rz_add_gtest(test_${folder}_${prefix} ${prefix} SOURCES ${t} ${fixtures} LIBS ${A_LIBS})
    endif()
  endforeach()
endfunction()

# rz_glob_sources(VAR [EXCLUDE names...]): every .cpp of the current folder.
function(rz_glob_sources var)
  cmake_parse_arguments(A "" "" "EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(e IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs "${e}")
  endforeach()
  list(SORT srcs)
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()
