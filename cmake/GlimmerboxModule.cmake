# Sets `out` to the files among the rest of the arguments that declare a
# GoogleTest test (TEST, TEST_F or TEST_P) whose "Suite.Name" matches the
# regular expression `pattern`. Cmake runs again when one of the files
# changes, as a new test may then match.
function(glimmerbox_files_declaring pattern out)
  set(picked)
  set(blank "[ \t\r\n]*")
  set(name "[A-Za-z0-9_]+")
  foreach(src IN LISTS ARGN)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(READ ${src} text)
    string(REGEX MATCHALL "TEST(_F|_P)?\\(${blank}${name}${blank},${blank}${name}" declarations "${text}")
    foreach(declaration IN LISTS declarations)
      string(REGEX REPLACE "^TEST(_F|_P)?\\(${blank}(${name})${blank},${blank}(${name})$" "\\2.\\3" test
                           "${declaration}")
      if(test MATCHES "${pattern}")
        list(APPEND picked ${src})
        break()
      endif()
    endforeach()
  endforeach()
  set(${out} ${picked} PARENT_SCOPE)
endfunction()

# One library per source folder. Every *.cpp of the folder (not its
# subfolders) except *_test.cpp goes into the library; every *_test.cpp goes
# into one test executable for the folder, linked with the library and with
# the folder's TEST_LIBS. Test helpers shared by a folder's tests live in
# testing/ below it and are added with TEST_SOURCES. A TOOLKIT_FREE folder's
# tests do without the platform's main-loop fixtures.
#
# The tests share one X server and its one pointer. POINTER_TESTS names, as
# GoogleTest filter patterns ("Suite.Name" or "Suite.*"), the folder's tests
# that move the real pointer or depend on what it hovers: they hold the ctest
# resource lock "xpointer", so no two of them run at once, and find
# GLIMMERBOX_POINTER_LOCK set to "held" ("none" in every other test; see
# platform/testing/PointerTesting.h).
#
# ALONE_TESTS names, in the same form, tests whose subject is the whole
# machine's memory or time (a folder of pictures that each take a gigabyte
# to decode): ctest runs each with no other test beside it, and gives it
# 600 s.
#
# LONG_TESTS names tests that run beside the others but whose own waits add
# up to more than the usual 300 s on a loaded machine (a page filled with
# hundreds of tiles several times over): ctest gives them 900 s, so a slow
# run fails at the wait that was too long, with its message, instead of
# being killed.
#
# GL_TESTS names tests whose subject draws with OpenGL (a GL context of
# GDK's, a web view drawing through the GPU). Every other test runs with
# GDK's GL off (GDK_GL=disable): GDK otherwise loads the machine's GL driver
# with each display it opens and unloads it with each display it closes,
# and Mesa's software driver leaves an allocation behind in code that is
# gone by the leak check at exit. A GL test is none of POINTER_TESTS,
# ALONE_TESTS or LONG_TESTS, and closes no display.
# Within glimmerbox_module: discovers the tests of ${name}_tests that the
# filter patterns in the variable `patterns` name as one group, with the
# test properties that follow, and leaves them out of the others.
macro(glimmerbox_test_group group patterns)
  if(${patterns})
    list(JOIN ${patterns} ":" group_filter)
    list(APPEND excluded ${${patterns}})
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "${group_filter}"
      TEST_LIST ${name}_${group}_tests PROPERTIES ${ARGN})
    if(NOT "${group}" STREQUAL "gl")
      list(APPEND gl_free_lists ${name}_${group}_tests)
    endif()
  endif()
endmacro()

function(glimmerbox_module name)
  cmake_parse_arguments(M "TOOLKIT_FREE" "" "PUBLIC_LIBS;PRIVATE_LIBS;TEST_LIBS;TEST_SOURCES;POINTER_TESTS;ALONE_TESTS;LONG_TESTS;GL_TESTS"
                        ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources)
  set(test_sources)
  foreach(src IN LISTS all_sources)
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    else()
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  if(lib_sources)
    add_library(${name} STATIC ${lib_sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${M_PUBLIC_LIBS} Threads::Threads PRIVATE ${M_PRIVATE_LIBS})
  else()
    # A folder without code yet still takes its place in the layering.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${M_PUBLIC_LIBS} Threads::Threads)
  endif()
  # A ThreadSanitizer build told which tests it runs (GLIMMERBOX_TSAN_TESTS,
  # the ctest -R pattern of that run) compiles only the test files that
  # declare one of them; the others would be built and never run.
  if(GLIMMERBOX_TSAN AND GLIMMERBOX_TSAN_TESTS)
    glimmerbox_files_declaring("${GLIMMERBOX_TSAN_TESTS}" test_sources ${test_sources})
  endif()
  if(GLIMMERBOX_TESTS AND test_sources)
    add_executable(${name}_tests ${test_sources} ${M_TEST_SOURCES} ${GLIMMERBOX_SANITIZER_DEFAULTS})
    if(NOT M_TOOLKIT_FREE)
      list(APPEND M_TEST_LIBS glimmerbox_testing)
    endif()
    target_link_libraries(${name}_tests PRIVATE ${name} ${M_TEST_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE
      GLIMMERBOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      GLIMMERBOX_TESTDATA_DIR="${GLIMMERBOX_TESTDATA_DIR}")
    # Tests read the resources of the source tree (see GLIMMERBOX_RESOURCES
    # in the README); a test binary run by hand needs the same variable.
    set(resources_variable "GLIMMERBOX_RESOURCES=${PROJECT_SOURCE_DIR}/resources")
    set(resources ENVIRONMENT "${resources_variable}")
    set(properties TIMEOUT 300 ${resources})
    set(excluded)
    # The discovered tests of each group but the GL one, named in variables
    # of the test files ctest reads (TEST_LIST).
    set(gl_free_lists)
    glimmerbox_test_group(pointer M_POINTER_TESTS ${properties} RESOURCE_LOCK xpointer
      ENVIRONMENT_MODIFICATION "GLIMMERBOX_POINTER_LOCK=set:held")
    glimmerbox_test_group(alone M_ALONE_TESTS TIMEOUT 600 ${resources} RUN_SERIAL TRUE
      ENVIRONMENT_MODIFICATION "GLIMMERBOX_POINTER_LOCK=set:none")
    glimmerbox_test_group(long M_LONG_TESTS TIMEOUT 900 ${resources}
      ENVIRONMENT_MODIFICATION "GLIMMERBOX_POINTER_LOCK=set:none")
    glimmerbox_test_group(gl M_GL_TESTS ${properties} LABELS gl ENVIRONMENT_MODIFICATION "GLIMMERBOX_POINTER_LOCK=set:none")
    set(others_filter "*")
    if(excluded)
      list(JOIN excluded ":" excluded_filter)
      set(others_filter "-${excluded_filter}")
    endif()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "${others_filter}"
      TEST_LIST ${name}_other_tests
      PROPERTIES ${properties} ENVIRONMENT_MODIFICATION "GLIMMERBOX_POINTER_LOCK=set:none")
    list(APPEND gl_free_lists ${name}_other_tests)
    # The discovery's PROPERTIES take one value per property, so GDK's GL is
    # switched off by a test file of our own that ctest reads after those of
    # the discovery. The discovery leaves a test whose name holds a square
    # bracket out of those lists (a parameter printed as "[1280 x 1024]"), so
    # a parameter is printed without them.
    set(gl_off "${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_gl_off.cmake")
    file(WRITE "${gl_off}" "")
    foreach(list_name IN LISTS gl_free_lists)
      file(APPEND "${gl_off}" "foreach(test IN LISTS ${list_name})\n"
        "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT "
        "\"${resources_variable};GDK_GL=disable\")\n"
        "endforeach()\n")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${gl_off}")
  endif()
endfunction()
