# Test sources spend most of their compile time parsing the same large headers (GoogleTest, the
# standard library and, in the GUI tests, Qt Widgets and QTest). They are parsed once per build
# folder into two precompiled headers, the plain one and the GUI one, and every test program and
# test library starts from one of them: one per program took a quarter of the whole build.
set(ORX_TEST_HEADERS <gtest/gtest.h> ${ORX_LIBRARY_HEADERS})
set(ORX_GUI_TEST_HEADERS ${ORX_TEST_HEADERS} <QtWidgets> <QtTest>)

# The test targets defined in `directory` and below it, into the list named by `out`, each as
# "<kind>:<target>" with kind gui for those under tests/app and plain for the rest. The fuzz
# targets are left as they are (their Clang build compiles the code under test, not test programs).
function(orx_collect_test_targets directory kind out)
  get_filename_component(name ${directory} NAME)
  if(name STREQUAL "app")
    set(kind gui)
  endif()
  set(found ${${out}})
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "STATIC_LIBRARY")
      list(APPEND found "${kind}:${target}")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    get_filename_component(subname ${subdirectory} NAME)
    if(NOT subname STREQUAL "fuzz")
      orx_collect_test_targets(${subdirectory} ${kind} found)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A shared precompiled header is only used where the compiler options that shape it match those it
# was made with: every test target is compiled position independent (most already are, through
# Qt), and a header that cannot be used is a warning, so that the build never silently parses it
# again for every source. Each header is made by a target of its own that defines no more macros
# than the test targets do (a macro defined when the header was made must be defined alike where it
# is used).

# Makes the target `name` whose precompiled header of `headers` the test targets share. The GUI
# one is made in tests/app, since QTest's macros name the folder of the target that uses them.
function(orx_add_test_headers name)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Makes the tests' shared precompiled header.\n")
  add_library(${name} STATIC ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  if(name STREQUAL "orx_gui_test_headers")
    target_precompile_headers(${name} PRIVATE ${ORX_GUI_TEST_HEADERS})
  else()
    target_precompile_headers(${name} PRIVATE ${ORX_TEST_HEADERS})
  endif()
  orx_target_defaults(${name})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${name} PRIVATE -fPIC)
endfunction()

# Gives every test target defined in `directory` and below it the shared header of its kind.
function(orx_precompile_test_headers directory)
  set(entries)
  orx_collect_test_targets(${directory} plain entries)
  foreach(entry IN LISTS entries)
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 kind)
    list(GET parts 1 target)
    if(target STREQUAL "orx_test_headers" OR target STREQUAL "orx_gui_test_headers")
      continue()
    endif()
    # A target that does not link GoogleTest lacks the macros its header was made with.
    get_target_property(without ${target} ORX_WITHOUT_TEST_HEADERS)
    if(without)
      continue()
    endif()
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE -fPIC -Winvalid-pch)
    if(kind STREQUAL "gui")
      target_precompile_headers(${target} REUSE_FROM orx_gui_test_headers)
    else()
      target_precompile_headers(${target} REUSE_FROM orx_test_headers)
    endif()
  endforeach()
endfunction()
