# qm_add_test(NAME name SOURCES ... LIBS ... [UI] [THREADS])
# Registers a GoogleTest executable with CTest. Tests marked UI need windows and are
# skipped in the headless sanitizer build; they run on the offscreen platform. Tests
# marked THREADS (label "core-threads") also run in the ThreadSanitizer build.
function(qm_add_test)
  cmake_parse_arguments(T "UI;THREADS" "NAME" "SOURCES;LIBS" ${ARGN})
  if(T_UI AND NOT QM_WITH_UI)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(QM_TSAN)
    target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tsan_serial_opencv.cpp)
    target_link_libraries(${T_NAME} PRIVATE opencv_core)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(T_UI)
    target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/offscreen_platform.cpp)
    target_link_libraries(${T_NAME} PRIVATE Qt6::Core)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE QM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  set(label core)
  if(T_UI)
    set(label ui)
  endif()
  if(T_THREADS)
    # One label (a list would be split into properties): ctest -L takes a regular
    # expression, so "-L core" and "-L threads" both select these.
    set(label ${label}-threads)
  endif()
  # Tests are listed when ctest starts, not right after linking: running a program the
  # linker has only just closed fails now and then with "Text file busy" in parallel builds.
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               LABELS ${label})
endfunction()

# qm_add_bench(NAME name SOURCES ... LIBS ...): a program build/bin/bench-<name> that
# prints "figure: <name> <value> <unit>" lines.
function(qm_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(bench-${B_NAME} ${B_SOURCES})
  target_link_libraries(bench-${B_NAME} PRIVATE ${B_LIBS})
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt, so each
# part of the program keeps its own build file.
function(qm_add_present_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
