# ks_add_gtest(name LABEL core|gui SOURCES ... LIBS ...)
# A GoogleTest program run by CTest. Core tests need no display; window tests
# run on Qt's offscreen platform.
function(ks_add_gtest name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL core)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# ks_add_bench(<what>_bench SOURCES bench_<what>.cpp ... LIBS ...): a Google
# Benchmark program; not a test. The program is named after its main source.
function(ks_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  list(GET B_SOURCES 0 main)
  string(REGEX REPLACE "_bench$" "" what "${name}")
  if(NOT name MATCHES "_bench$" OR NOT main STREQUAL "bench_${what}.cpp")
    message(FATAL_ERROR "ks_add_bench(${name}): a benchmark <what>_bench is built from bench_<what>.cpp, listed first")
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# ks_embed_resource(<target> NAME <resname> FILE <path>)
# Compiles the file's bytes into <target> as the named resource, opened at run
# time with KsResourceStream::Open("<resname>") (case-insensitive). The bytes
# go into an object library whose objects always reach the final link, also
# when <target> is a static library: a static initialiser registers them, and
# an archive member nothing refers to would otherwise be dropped.
set(KS_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KsEmbedResource.cmake)
function(ks_embed_resource target)
  cmake_parse_arguments(R "" "NAME;FILE" "" ${ARGN})
  if(NOT R_NAME OR NOT R_FILE)
    message(FATAL_ERROR "ks_embed_resource(${target}): NAME and FILE are required")
  endif()
  if(NOT R_NAME MATCHES "^[A-Za-z0-9_.-]+$")
    message(FATAL_ERROR "ks_embed_resource(${target}): resource name '${R_NAME}' must be letters, digits, _ . -")
  endif()
  get_filename_component(file "${R_FILE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  string(MAKE_C_IDENTIFIER "ksres_${target}_${R_NAME}" id)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/ks_resources/${id}.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DNAME=${R_NAME} -P ${KS_EMBED_SCRIPT}
    DEPENDS "${file}" "${KS_EMBED_SCRIPT}"
    COMMENT "Embedding ${R_NAME} from ${file}"
    VERBATIM)
  add_library(${id} OBJECT "${out}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "INTERFACE_LIBRARY")
    # Hand the objects to whatever links <target>, ahead of the runtime that
    # holds the registry.
    target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${id}> ks_runtime)
    add_dependencies(${target} ${id})
  else()
    target_link_libraries(${target} PRIVATE ${id} ks_runtime)
  endif()
endfunction()
