# Shared build rules for JdPro's own targets.

set(JDPRO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
if(JDPRO_SANITIZE)
  add_compile_options(${JDPRO_SANITIZER_FLAGS})
  add_link_options(${JDPRO_SANITIZER_FLAGS})
endif()

# mold links the large sanitizer builds about ten times faster than the system's linker;
# scripts/setup installs it, and without it the system's linker is used.
option(JDPRO_MOLD "Link with mold when it is installed" ON)
if(JDPRO_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
  find_program(JDPRO_MOLD_PROGRAM mold)
  if(JDPRO_MOLD_PROGRAM)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

# The compiler cache, where it is installed (scripts/setup installs it): the paths below
# the checkout are taken relative to it (CCACHE_BASEDIR), so a fresh clone of the same
# sources in another folder reuses the objects of an earlier build. The debug information's
# folder is mapped the same way, so the build folder needs no place in the cache's key.
option(JDPRO_CCACHE "Compile through ccache when it is installed" ON)
if(JDPRO_CCACHE)
  find_program(JDPRO_CCACHE_PROGRAM ccache)
  if(JDPRO_CCACHE_PROGRAM)
    set(_launcher env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 ${JDPRO_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
    add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
  endif()
endif()

# Warnings are errors for our own code; outside headers come in as system includes.
function(jdpro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Unity batches for the test build of CI (JDPRO_UNITY): a target's sources compile in batches of
# up to eight, grouped by scripts/unity-groups so that no source of a batch sees a file-local name,
# macro or using-directive of another that it could take for its own. The program as users build
# it (and CI's Release build) compiles source by source. A change to a source regroups at the next
# build. The batch files include their sources by paths relative to themselves (CMake's own unity
# files name them absolutely), so the compiler cache shares their objects between checkouts.
# JDPRO_UNITY_TESTS batches the test programs' sources alone (CI's Release build: the tests are
# not part of the program).
option(JDPRO_UNITY "Compile our libraries and test programs in unity batches (the sanitizer test build)" OFF)
option(JDPRO_UNITY_TESTS "Compile the test programs in unity batches" OFF)
if(JDPRO_UNITY OR JDPRO_UNITY_TESTS)
  find_program(JDPRO_PYTHON3 python3 REQUIRED)
endif()
# jdpro_unity(target [TESTS]): TESTS for a test program or test helper library.
function(jdpro_unity target)
  if(NOT JDPRO_UNITY AND NOT ("${ARGN}" STREQUAL "TESTS" AND JDPRO_UNITY_TESTS))
    return()
  endif()
  get_target_property(_all ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_cpp "")
  foreach(_src IN LISTS _all)
    if(_src MATCHES "\\.cpp$" AND NOT _src MATCHES "_autogen/")
      if(NOT IS_ABSOLUTE "${_src}")
        set(_src "${_dir}/${_src}")
      endif()
      list(APPEND _cpp "${_src}")
    endif()
  endforeach()
  list(LENGTH _cpp _count)
  if(_count LESS 2)
    return()
  endif()
  execute_process(COMMAND ${JDPRO_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/unity-groups 8 ${_cpp}
    OUTPUT_VARIABLE _groups RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "scripts/unity-groups failed for ${target}")
  endif()
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity")
  string(REPLACE "\n" ";" _lines "${_groups}")
  set(_batches "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([0-9]+) (.+)$")
      set(_batch "${_out}/${target}_${CMAKE_MATCH_1}.cpp")
      file(RELATIVE_PATH _rel "${_out}" "${CMAKE_MATCH_2}")
      if(NOT _batch IN_LIST _batches)
        list(APPEND _batches "${_batch}")
        # GCC names a class of a source's own that derives from one of its unnamed namespace
        # (a test fixture) only where the source is included rather than compiled itself.
        string(CONCAT _content_${CMAKE_MATCH_1} "// Generated: one unity batch of ${target}.\n"
          "#if defined(__GNUC__) && !defined(__clang__)\n"
          "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n"
          "#endif\n")
      endif()
      string(APPEND _content_${CMAKE_MATCH_1} "#include \"${_rel}\"\n")
      set_source_files_properties("${CMAKE_MATCH_2}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
  endforeach()
  foreach(_batch IN LISTS _batches)
    string(REGEX REPLACE "^.*_([0-9]+)\\.cpp$" "\\1" _n "${_batch}")
    file(GENERATE OUTPUT "${_batch}" CONTENT "${_content_${_n}}")
    set_source_files_properties("${_batch}" TARGET_DIRECTORY ${target} PROPERTIES GENERATED TRUE SKIP_AUTOGEN ON)
  endforeach()
  target_sources(${target} PRIVATE ${_batches})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_cpp})
endfunction()

# One folder of a library: an object library made of the folder's sources (tests/
# excluded) whose objects go into the library `owner`. Further arguments are the
# folders and outside libraries it uses.
function(jdpro_module target owner)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _sources)
    return()  # a folder whose first sources have not arrived yet
  endif()
  add_library(${target} OBJECT ${_sources})
  target_link_libraries(${target} PUBLIC ${ARGN})
  jdpro_warnings(${target})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  jdpro_unity(${target})
  # The moc objects are named here as well: AUTOMOC adds them only at generate time,
  # and a test program of an earlier folder that links the owner can make CMake fix
  # the owner's object list before that, leaving this folder's moc code out.
  set(_mocs ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp)
  set_source_files_properties(${_mocs} PROPERTIES GENERATED TRUE SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE ${_mocs})
  target_link_libraries(${owner} PRIVATE ${target})
endfunction()

# The same folder's objects once more as a shared library of their own, linked with
# -Wl,--no-undefined against the libraries of the folders it names (their own
# `<folder>_lib`) and the outside libraries: a call into a folder it does not name
# fails to link. Test programs of the folder link this library instead of the owner.
function(jdpro_module_library target)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(_uses ${target} INTERFACE_LINK_LIBRARIES)
  set(_libs "")
  foreach(_use IN LISTS _uses)
    if(TARGET ${_use}_lib)
      list(APPEND _libs ${_use}_lib)
    else()
      list(APPEND _libs ${_use})
    endif()
  endforeach()
  add_library(${target}_lib SHARED $<TARGET_OBJECTS:${target}>)
  set_target_properties(${target}_lib PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${target}_lib PUBLIC ${_libs})
  target_link_options(${target}_lib PRIVATE -Wl,--no-undefined)
endfunction()

# Where a test program or test helper finds the fixtures, the sources and the build:
# `testing/TestPaths.h`, whose one object per build holds the folders (no test object does).
function(jdpro_test_definitions target)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE jdpro_test_paths)
  else()
    target_link_libraries(${target} PRIVATE jdpro_test_paths)
  endif()
endfunction()

# A file of this build as a path below the build's top folder, for a test's definitions
# ("/client/...", read as `ky::test::binaryPath(NAME)`): a definition that holds a checkout's absolute folder would
# keep the compiler cache from sharing the test's object between checkouts.
function(jdpro_test_file_definition target name file)
  target_compile_definitions(${target} PRIVATE
    ${name}="/$<PATH:RELATIVE_PATH,${file},${PROJECT_BINARY_DIR}>")
endfunction()

# The environment of every test: no display. (Leak checks are the sanitizer's default, and
# the leak suppressions live in the test programs, testing/SanitizerDefaults.h.)
set(JDPRO_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# One CTest test per test suite of a program: all the suite's tests run in one process
# (`--gtest_filter=Suite.*`; a suite whose tests skip themselves passes). Starting a
# sanitizer-built program with Qt and its fixtures took longer than most single tests, so
# one process per test made the run several times slower; the output of a failed suite
# names the test that failed; a suite that hangs fails after ten minutes, not CTest's
# twenty-five. The suites are read from the program each time CTest starts, so a new
# suite needs no new configure run.
# Arguments: the program, then PROPERTIES followed by CTest properties (pairs) and
# ENVIRONMENT followed by the environment's entries.
function(jdpro_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "PROPERTIES;ENVIRONMENT")
  set(_props "")
  foreach(_p IN LISTS _arg_PROPERTIES)
    string(APPEND _props " [==[${_p}]==]")
  endforeach()
  set(_env "")
  foreach(_e IN LISTS _arg_ENVIRONMENT)
    string(APPEND _env " [==[${_e}]==]")
  endforeach()
  set(_dir "${CMAKE_CURRENT_BINARY_DIR}")
  set(_include "${_dir}/${target}_suites.cmake")
  set(_content [==[# The test suites of @target@, read from the program when CTest starts.
set(_exe [=[$<TARGET_FILE:@target@>]=])
set(_env@_env@)
if(NOT EXISTS "${_exe}")
  add_test([=[@target@_NOT_BUILT]=] [=[@target@_NOT_BUILT]=])
  return()
endif()
execute_process(COMMAND [=[@CMAKE_COMMAND@]=] -E env ${_env} "${_exe}" --gtest_list_tests
  WORKING_DIRECTORY [=[@_dir@]=]
  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc ERROR_VARIABLE _err TIMEOUT 120)
if(NOT _rc EQUAL 0)
  # The whole program as one test, so that what kept it from listing is seen when it runs.
  message(WARNING "@target@ did not list its tests (${_rc}): ${_err}")
  add_test([=[@target@]=] "${_exe}")
  set_tests_properties([=[@target@]=] PROPERTIES WORKING_DIRECTORY [=[@_dir@]=] ENVIRONMENT "${_env}"@_props@)
  return()
endif()
string(REPLACE ";" "" _out "${_out}")
string(REPLACE "\n" ";" _lines "${_out}")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #]+)\\.")
    set(_suite "${CMAKE_MATCH_1}")
    add_test("${_suite}" "${_exe}" "--gtest_filter=${_suite}.*")
    set_tests_properties("${_suite}" PROPERTIES WORKING_DIRECTORY [=[@_dir@]=] ENVIRONMENT "${_env}"
      TIMEOUT 600@_props@)
  endif()
endforeach()
]==])
  string(CONFIGURE "${_content}" _content @ONLY)
  file(GENERATE OUTPUT "${_include}" CONTENT "${_content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()

# One test program of all *_test.cpp in the current folder, labelled with the module's name
# (one program per folder: each program reads Qt's and GoogleTest's headers once per unity batch
# where the build batches, and there are fewer programs to link).
# Further arguments are the libraries the tests link. A folder whose tests need another
# entry point (a QApplication for windows) sets JDPRO_TEST_MAIN to that library first;
# one whose tests need further CTest properties (a fixture) sets JDPRO_TEST_PROPERTIES.
function(jdpro_tests label)
  if(NOT JDPRO_TEST_MAIN)
    set(JDPRO_TEST_MAIN jdpro_core_test_main)
  endif()
  if(NOT JDPRO_TESTS)
    return()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h)
  set(_support_target "")
  set(_support_sources ${_support})
  list(FILTER _support_sources INCLUDE REGEX "\\.cpp$")
  if(_support_sources)
    set(_support_target ${label}_test_support)
    add_library(${_support_target} STATIC ${_support})
    target_link_libraries(${_support_target} PUBLIC ${ARGN} Qt6::Test GTest::gtest)
    target_include_directories(${_support_target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
    set_target_properties(${_support_target} PROPERTIES AUTOMOC ON)
    jdpro_test_definitions(${_support_target})
    jdpro_warnings(${_support_target})
    jdpro_unity(${_support_target} TESTS)
  elseif(_support)
    # Helpers in headers only.
    set(_support_target ${label}_test_support)
    add_library(${_support_target} INTERFACE)
    target_link_libraries(${_support_target} INTERFACE ${ARGN})
    target_include_directories(${_support_target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/support)
  endif()
  if(NOT _tests)
    return()
  endif()
  # One program for the folder's tests: `<label>_tests`, or `<label>_<folder>_tests` where the
  # label does not name the folder the tests belong to (the three eBay folders share "ebay").
  get_filename_component(_owner ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  get_filename_component(_owner ${_owner} NAME)
  if(label MATCHES "(^|_)${_owner}$")
    set(_exe ${label}_tests)
  else()
    set(_exe ${label}_${_owner}_tests)
  endif()
  add_executable(${_exe} ${_tests})
  target_link_libraries(${_exe} PRIVATE ${ARGN} ${_support_target} ${JDPRO_TEST_MAIN} Qt6::Test GTest::gtest)
  jdpro_test_definitions(${_exe})
  set_target_properties(${_exe} PROPERTIES AUTOMOC ON)
  jdpro_warnings(${_exe})
  jdpro_unity(${_exe} TESTS)
  jdpro_gtest_suites(${_exe}
    PROPERTIES LABELS ${label} ${JDPRO_TEST_PROPERTIES}
    ENVIRONMENT "${JDPRO_TEST_ENVIRONMENT}")
endfunction()
