include_guard(GLOBAL)

# orv_add_test(<name> LABEL unit|integration|gui SOURCES ... [LIBS ...] [TIMEOUT s])
# One GoogleTest executable, registered case by case with CTest. GUI tests run on
# Qt's offscreen platform; every test has a timeout and its own port-lock folder.
function(orv_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads
                                        orv_test_lock_folder)
  target_compile_definitions(${name} PRIVATE ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORV_BINARY_DIR="${ORV_OUTPUT_DIR}")
  # Tests find the tree through the compile definitions above. The discovered
  # tests' properties lose every list entry after the first, so GUI tests carry
  # exactly one environment entry.
  set(props LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  if(T_LABEL STREQUAL "gui")
    list(APPEND props ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# orv_add_test_file(<file> LABEL unit|integration|gui [SOURCES ...] [LIBS ...] [TIMEOUT s])
# The test executable of one test file, named for it: its path under tests/ with
# '/' as '_' and no extension (tests/imaging/Dib_test.cpp is imaging_Dib_test).
# SOURCES are further files that are no tests of their own.
function(orv_add_test_file src)
  cmake_parse_arguments(F "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  get_filename_component(abs ${src} ABSOLUTE)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${abs})
  get_filename_component(dir ${rel} DIRECTORY)
  get_filename_component(stem ${rel} NAME_WE)
  string(REPLACE "/" "_" prefix "${dir}")
  set(extra)
  if(F_TIMEOUT)
    set(extra TIMEOUT ${F_TIMEOUT})
  endif()
  orv_add_test(${prefix}_${stem} LABEL ${F_LABEL} SOURCES ${abs} ${F_SOURCES} LIBS ${F_LIBS} ${extra})
endfunction()

# orv_add_test_folder(LABEL unit|integration|gui LIBS ... [TIMEOUT s])
# Every <name>_test.cpp in the calling folder becomes its own test executable, so
# adding a test file needs no edit here.
function(orv_add_test_folder)
  cmake_parse_arguments(F "" "LABEL;TIMEOUT" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(extra)
  if(F_TIMEOUT)
    set(extra TIMEOUT ${F_TIMEOUT})
  endif()
  foreach(src IN LISTS tests)
    orv_add_test_file(${src} LABEL ${F_LABEL} LIBS ${F_LIBS} ${extra})
  endforeach()
endfunction()

# orv_add_fuzz_target(<name> SOURCES ... [LIBS ...] [CORPUS <dir>] [DEFINITIONS ...] [TIMEOUT s])
# A fuzz entry (LLVMFuzzerTestOneInput) over outside data. Every build runs the
# entry over the kept corpus in <dir> (relative to the calling folder) as the
# test <name>_corpus, so the corpus stays decodable without clang; the ORV_FUZZ
# build also makes the libFuzzer program <name>.
function(orv_add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS;TIMEOUT" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  if(F_CORPUS)
    set(extra)
    if(F_TIMEOUT)
      set(extra TIMEOUT ${F_TIMEOUT})
    endif()
    orv_add_test(${name}_corpus LABEL unit SOURCES ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/CorpusRunner.cpp
                 LIBS ${F_LIBS} ${extra})
    target_compile_definitions(${name}_corpus PRIVATE ${F_DEFINITIONS}
                               ORV_FUZZ_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS}")
  endif()
  if(ORV_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_compile_definitions(${name} PRIVATE ${F_DEFINITIONS} ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
