# Automatic moc runs again when a file is added to a target or leaves it, not
# only when a file it read before changes: the list of the target's sources is
# a file of its own that the moc step depends on, rewritten only when the list
# (the glob's result) changes.
function(velumin_autogen_follows_sources target)
  get_target_property(sources ${target} SOURCES)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(REPLACE ";" "\n" content "${sources}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${content}\n")
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${list_file})
endfunction()

# Every library is one folder; its sources are picked up by glob so that adding a
# file never means editing a build list that several people touch at once.
function(velumin_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    velumin_autogen_follows_sources(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test executable per area: every *.cpp of tests/<area>/ goes into it.
function(velumin_add_test area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${area} ${sources})
  target_include_directories(test_${area} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${area} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${area} PRIVATE
    VELUMIN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${area}/data"
    VELUMIN_TEST_TOOLS="${CMAKE_CURRENT_SOURCE_DIR}/tools")
  gtest_discover_tests(test_${area} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# A library links on its own: a program made of every object of the library
# (not only those something calls) and the libraries below it. A function the
# library uses but nothing below it defines fails this link, and so the build.
function(velumin_link_check library)
  add_executable(${library}_linkcheck ${PROJECT_SOURCE_DIR}/cmake/LinkCheckMain.cpp)
  target_link_libraries(${library}_linkcheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
endfunction()
