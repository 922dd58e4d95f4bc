# Helpers shared by every folder's CMakeLists.txt.

# Precompiled headers: one per layer ("plain" C++, "core" Qt Core alone, "qt"
# Core and Gui, "gui" with widgets), each made once by a small owner library and reused by every
# library and benchmark of the layer, and likewise one per family of tests.
# The headers listed are the ones most of the layer's units include. Since
# they are in every unit, a header that forgets one of them still compiles
# here: the sanitizer build, without precompiled headers, is where that shows.
set(RZ_PCH_STD <algorithm> <array> <charconv> <climits> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
               <filesystem> <fstream> <functional> <limits> <map> <memory> <numbers> <optional> <span>
               <sstream> <stdexcept> <string> <string_view> <utility> <vector>)
set(RZ_PCH_CORE <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QStringList>
                <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QDir> <QtCore/QBuffer> <QtCore/QIODevice>
                <QtCore/QXmlStreamReader> <QtCore/QXmlStreamWriter> <QtCore/QPoint>
                <QtCore/QCoreApplication> <QtCore/QMimeData>)
set(RZ_PCH_QT ${RZ_PCH_CORE} <QtGui/QColor> <QtGui/QFont> <QtGui/QPainter> <QtGui/QImage> <QtGui/QClipboard>)
set(RZ_PCH_WIDGETS <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QApplication>
                   <QtWidgets/QMenu> <QtWidgets/QLabel> <QtWidgets/QPushButton> <QtWidgets/QLineEdit>
                   <QtWidgets/QBoxLayout> <QtWidgets/QTableWidget>)
set(RZ_PCH_GTEST <gtest/gtest.h>)

# rz_pch_owner(NAME LIBS... HEADERS...): the library that makes one layer's
# precompiled header; its flags are the layer's, so the header stays valid.
function(rz_pch_owner name)
  cmake_parse_arguments(A "" "" "LIBS;HEADERS" ${ARGN})
  add_library(${name} STATIC "${PROJECT_SOURCE_DIR}/cmake/pch_owner.cpp")
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
  target_precompile_headers(${name} PRIVATE ${A_HEADERS})
endfunction()

# With RZ_UNITY_LIBS a library's sources are compiled RZ_LIB_UNITY_BATCH to a
# unit: the headers every file of a library shares are read once per unit, not
# once per file. File-local names (anonymous namespaces, statics) therefore
# meet the other files of their unit and must differ between them; the
# sanitizer and fuzz builds compile each file on its own. A library's time
# goes mostly to optimising its code, so units larger than 24 files save
# nothing more.
set(RZ_LIB_UNITY_BATCH 24 CACHE STRING "Library sources per unity-build unit")

# rz_add_library(NAME SOURCES... [CORE] [QT] [WIDGETS] [LIBS libs...])
#   A static library whose headers are reached from the project root
#   (#include "services/CardFields.h"). CORE turns on moc and links Qt Core
#   alone, so that the console programs built on the library load no graphics
#   library; QT links Qt Gui as well; WIDGETS links Qt Widgets as well. A
#   library that uses Qt, itself or through its LIBS, is marked RZ_USES_QT,
#   and one that uses Qt Gui RZ_USES_GUI; its tests take their family from them.
function(rz_add_library name)
  cmake_parse_arguments(A "CORE;QT;WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  set(uses_qt OFF)
  set(uses_gui OFF)
  if(A_CORE OR A_QT OR A_WIDGETS)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PUBLIC Qt6::Core)
    set(uses_qt ON)
  endif()
  if(A_QT OR A_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Gui)
    set(uses_gui ON)
  endif()
  if(A_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    rz_libs_use_qt(lib_qt ${A_LIBS})
    if(lib_qt)
      set(uses_qt ON)
    endif()
    rz_libs_use_gui(lib_gui ${A_LIBS})
    if(lib_gui)
      set(uses_gui ON)
    endif()
  endif()
  set_target_properties(${name} PROPERTIES RZ_USES_QT ${uses_qt} RZ_USES_GUI ${uses_gui})
  if(RZ_UNITY_LIBS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RZ_LIB_UNITY_BATCH})
  endif()
  if(A_WIDGETS)
    rz_reuse_pch(${name} rz_pch_ GUI)
  else()
    rz_reuse_pch(${name} rz_pch_ LIBS ${name})
  endif()
  if(RZ_PCH AND (A_CORE OR A_QT OR A_WIDGETS))
    rz_moc_unit_pch(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# rz_moc_unit_pch(NAME SOURCES...): most Qt libraries have no class for moc,
# and their moc unit (<NAME>_autogen/mocs_compilation.cpp) is empty; loading
# the precompiled header would be all its cost. The unit takes the header only
# where a source or the header beside it names a moc macro. A guess that goes
# stale (a macro added later) costs only time: the unit compiles either way.
function(rz_moc_unit_pch name)
  set(moc OFF)
  foreach(src IN LISTS ARGN)
    get_filename_component(abs "${src}" ABSOLUTE)
    string(REGEX REPLACE "\\.[^./]*$" ".h" header "${abs}")
    foreach(f IN ITEMS "${abs}" "${header}")
      if(NOT moc AND EXISTS "${f}")
        file(STRINGS "${f}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(hits)
          set(moc ON)
        endif()
      endif()
    endforeach()
  endforeach()
  if(NOT moc)
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# rz_reuse_pch(TARGET PREFIX [GUI] [LIBS libs...]): TARGET takes the
# precompiled header of its family, made by the owner PREFIX followed by "gui"
# (GUI), "qt" (one of LIBS uses Qt Gui), "core" (one of LIBS uses Qt, none
# Qt Gui) or "plain" (rz_pch_*, made below, or rz_test_pch_*, made in
# tests/support).
function(rz_reuse_pch target prefix)
  cmake_parse_arguments(A "GUI" "" "LIBS" ${ARGN})
  if(NOT RZ_PCH)
    return()
  endif()
  rz_libs_use_qt(uses_qt ${A_LIBS})
  rz_libs_use_gui(uses_gui ${A_LIBS})
  if(A_GUI)
    set(family gui)
  elseif(uses_gui)
    set(family qt)
  elseif(uses_qt)
    set(family core)
  else()
    set(family plain)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${prefix}${family})
endfunction()

if(RZ_PCH)
  rz_pch_owner(rz_pch_plain HEADERS ${RZ_PCH_STD})
  rz_pch_owner(rz_pch_core LIBS Qt6::Core HEADERS ${RZ_PCH_STD} ${RZ_PCH_CORE})
  rz_pch_owner(rz_pch_qt LIBS Qt6::Core Qt6::Gui HEADERS ${RZ_PCH_STD} ${RZ_PCH_QT})
  rz_pch_owner(rz_pch_gui LIBS Qt6::Widgets HEADERS ${RZ_PCH_STD} ${RZ_PCH_QT} ${RZ_PCH_WIDGETS})
endif()

# rz_libs_have(VAR PROPERTY libs...): whether any of the libraries named has
# PROPERTY, RZ_USES_QT or RZ_USES_GUI. A Qt module uses Qt, and Qt Gui unless
# it is Qt Core (Qt Widgets and the others that draw bring Gui along).
function(rz_libs_have var property)
  set(result OFF)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^Qt6::")
      if(property STREQUAL "RZ_USES_QT" OR NOT lib STREQUAL "Qt6::Core")
        set(result ON)
      endif()
    elseif(TARGET ${lib})
      get_target_property(q ${lib} ${property})
      if(q)
        set(result ON)
      endif()
    endif()
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# rz_libs_use_gui(VAR libs...): whether any of the libraries named uses Qt Gui.
function(rz_libs_use_gui var)
  rz_libs_have(result RZ_USES_GUI ${ARGN})
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# rz_libs_use_qt(VAR libs...): whether any of the project's libraries named uses Qt.
function(rz_libs_use_qt var)
  rz_libs_have(result RZ_USES_QT ${ARGN})
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# rz_add_gtest(NAME PREFIX SOURCES... [GUI] [LIBS libs...] [ENV VAR=VALUE...])
#   A GoogleTest executable whose cases run under CTest as "<PREFIX>.<Suite>.<Case>",
#   so `ctest -R PREFIX` picks one area. GUI tests get a QApplication on the
#   offscreen platform. Tests run with the test's source folder as working folder
#   unless WORKDIR is given.
#   With RZ_UNITY_TESTS the sources are compiled as a unity build
#   (RZ_TEST_UNITY_BATCH files to a unit, by default the whole program in
#   one): each test file keeps its names in a namespace of its own (the file's
#   name in snake case), so no two files' names meet. One unit per program
#   reads the headers and instantiates the templates the files share once;
#   the largest takes about 1 GB of memory. Set it to 8 or so for quicker
#   rebuilds after editing one test of a large program.
set(RZ_TEST_UNITY_BATCH 0 CACHE STRING "Test sources per unity-build unit (0: all of a program in one)")
function(rz_add_gtest name prefix)
  cmake_parse_arguments(A "GUI" "WORKDIR" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT RZ_BUILD_TESTS)
    return()
  endif()
  set(sources ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  if(RZ_UNITY_TESTS)
    rz_unity_sources(unity ${name} ${sources})
    set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
    add_executable(${name} ${unity} ${sources})
    # A fixture class of one file's anonymous namespace is, for the compiler,
    # declared in a file other than the unit's own: not a fault here.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  else()
    add_executable(${name} ${sources})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(A_GUI)
    target_link_libraries(${name} PRIVATE rz_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE rz_test_main)
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
  # Test code is checked, not timed: -Og compiles it in about a sixth less
  # time than -O1 (and much less than -O2) and still runs it quickly, since the
  # tests spend their time in the libraries under test, which keep -O2.
  target_compile_options(${name} PRIVATE -Og)
  if(A_GUI)
    rz_reuse_pch(${name} rz_test_pch_ GUI LIBS ${A_LIBS})
  else()
    rz_reuse_pch(${name} rz_test_pch_ LIBS ${A_LIBS})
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

# rz_add_cores_walk(NAME TARGET FILTER [GUI]): the tests of test program
#   TARGET that FILTER (a gtest filter) names, run again on one and on two of
#   the processors this process may run on (tests NAME.on_1_core and
#   NAME.on_2_cores, label "cores"): what sizes itself by the processors (a
#   series' runs going at once) is walked as on small machines, whatever
#   machine runs the suite. `ctest -L cores` runs only these.
function(rz_add_cores_walk name target filter)
  if(NOT RZ_BUILD_TESTS OR NOT TARGET ${target})
    return()
  endif()
  foreach(n 1 2)
    set(test ${name}.on_${n}_cores)
    if(n EQUAL 1)
      set(test ${name}.on_1_core)
    endif()
    add_test(NAME ${test}
             COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/tools/on_cores.py ${n}
                     $<TARGET_FILE:${target}> --gtest_filter=${filter}
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${test} PROPERTIES
      LABELS cores
      SKIP_RETURN_CODE 77
      TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;RZ_SOURCE_DIR=${PROJECT_SOURCE_DIR};RZ_BINARY_DIR=${PROJECT_BINARY_DIR};RZ_PYTHON=/usr/bin/python3")
  endforeach()
endfunction()

# rz_unity_sources(VAR NAME SOURCES...): the unity units of test program NAME,
#   RZ_TEST_UNITY_BATCH sources each (0: all in one), written to the build
#   folder. They include the sources by their path from the project root, not
#   by an absolute path, so a second clone of the project compiles units that
#   ccache already knows; a unit is rewritten only when its list changes.
function(rz_unity_sources var name)
  set(entries "")
  foreach(src IN LISTS ARGN)
    get_filename_component(abs "${src}" ABSOLUTE)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
    list(APPEND entries "#include \"${rel}\"\n")
  endforeach()
  rz_write_units(units "${CMAKE_CURRENT_BINARY_DIR}/${name}_unity" "${RZ_TEST_UNITY_BATCH}" "" ${entries})
  set(${var} ${units} PARENT_SCOPE)
endfunction()

# rz_write_units(VAR DIR BATCH HEAD ENTRIES...): the texts ENTRIES, BATCH to a
#   unit (0: all in one), written after HEAD as DIR/unity_<i>.cpp; VAR gets the
#   units' paths. A unit is rewritten only when its text changes.
function(rz_write_units var dir batch head)
  list(LENGTH ARGN count)
  if(batch LESS_EQUAL 0)
    set(batch ${count})
  endif()
  set(units "")
  set(index 0)
  foreach(first RANGE 0 ${count} ${batch})
    if(first EQUAL count)
      break()
    endif()
    list(SUBLIST ARGN ${first} ${batch} part)
    set(content "${head}")
    foreach(entry IN LISTS part)
      string(APPEND content "${entry}")
    endforeach()
    set(unit "${dir}/unity_${index}.cpp")
    file(CONFIGURE OUTPUT "${unit}" CONTENT "${content}")
    list(APPEND units "${unit}")
    math(EXPR index "${index} + 1")
  endforeach()
  set(${var} ${units} PARENT_SCOPE)
endfunction()

# rz_add_bench(NAME SOURCES... [LIBS libs...] [READS_LIBRARY])
#   READS_LIBRARY: the benchmark builds its circuits from the generated
#   standard library archive, whose path it gets as RZ_LIBRARY_ARCHIVE.
function(rz_add_bench name)
  cmake_parse_arguments(A "READS_LIBRARY" "" "SOURCES;LIBS" ${ARGN})
  if(NOT RZ_BUILD_BENCH)
    return()
  endif()
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main ${A_LIBS})
  rz_reuse_pch(${name} rz_pch_ LIBS ${A_LIBS})
  if(A_READS_LIBRARY)
    add_dependencies(${name} rz_library)
    target_compile_definitions(${name} PRIVATE RZ_LIBRARY_ARCHIVE="${PROJECT_BINARY_DIR}/library/Rorazod.scl")
  endif()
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

# rz_glob_tests(LIBS libs... [GUI_LIBS libs...] [FIXTURES files...])
#   The *Test.cpp files of the current folder make one test program,
#   test_<folder path below tests/>, whose cases CTest names
#   "<folder path>.<Suite>.<Case>" (tests/linecable/fitting: linecable_fitting).
#   Files named *GuiTest.cpp make a second one, "<folder path>_gui", with a
#   QApplication (offscreen) and GUI_LIBS as well. Helper sources shared by the
#   tests of a folder go in *Fixture.cpp files, compiled into each program;
#   FIXTURES adds fixture sources of another folder (a parent's, relative to
#   the current folder), so sub-folders share one fixture.
function(rz_glob_tests)
  cmake_parse_arguments(A "" "" "LIBS;GUI_LIBS;FIXTURES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  file(GLOB fixtures CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Fixture.cpp")
  list(SORT tests)
  list(SORT fixtures)
  foreach(f IN LISTS A_FIXTURES)
    get_filename_component(abs "${f}" ABSOLUTE)
    list(APPEND fixtures "${abs}")
  endforeach()
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" folder "${folder}")
  set(plain "")
  set(gui "")
  foreach(t IN LISTS tests)
    if(t MATCHES "GuiTest\\.cpp$")
      list(APPEND gui ${t})
    else()
      list(APPEND plain ${t})
    endif()
  endforeach()
  if(plain)
    rz_add_gtest(test_${folder} ${folder} SOURCES ${plain} ${fixtures} LIBS ${A_LIBS})
  endif()
  if(gui)
    rz_add_gtest(test_${folder}_gui ${folder}_gui GUI SOURCES ${gui} ${fixtures} LIBS ${A_LIBS} ${A_GUI_LIBS})
  endif()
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
