# Test sources spend most of their compile time parsing the same large headers (GoogleTest, the
# standard library and, in the GUI tests, Qt Widgets and QTest): each test program parses them once,
# into a precompiled header that every one of its sources starts from.
set(ORX_TEST_HEADERS <gtest/gtest.h> <algorithm> <cmath> <functional> <map> <memory> <string> <vector>)
set(ORX_GUI_TEST_HEADERS ${ORX_TEST_HEADERS} <QtWidgets> <QtTest>)

# Gives every test program and test library defined in `directory` and below it its precompiled
# header: Qt's for those under tests/app, the plain one for the rest. The fuzz targets are left as
# they are (their Clang build compiles the code under test, not test programs).
function(orx_precompile_test_headers directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_filename_component(name ${directory} NAME)
  set(headers ${ORX_TEST_HEADERS})
  if(name STREQUAL "app")
    set(headers ${ORX_GUI_TEST_HEADERS})
  endif()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "STATIC_LIBRARY")
      target_precompile_headers(${target} PRIVATE ${headers})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    get_filename_component(subname ${subdirectory} NAME)
    if(NOT subname STREQUAL "fuzz")
      orx_precompile_test_headers(${subdirectory})
    endif()
  endforeach()
endfunction()
