# kelm_layer(NAME DEPENDS ...): a static library of every .cpp in the current folder.
# Headers are included as "layer/unit.h" from the project root.
function(kelm_layer name)
  cmake_parse_arguments(K "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${K_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${K_DEPENDS})
  endif()
endfunction()

# kelm_test_suite(LAYER LIBS ...): one GoogleTest executable of every .cpp in tests/LAYER.
function(kelm_test_suite layer)
  cmake_parse_arguments(K "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${layer} ${sources})
  target_link_libraries(test_${layer} PRIVATE ${K_LIBS} kelm_testsupport GTest::gtest_main GTest::gmock)
  # Test tables fill only the fields a case needs; the rest keep their defaults.
  target_compile_options(test_${layer} PRIVATE -Wno-missing-field-initializers)
  target_compile_definitions(test_${layer} PRIVATE
    KELM_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KELM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${layer} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# kelm_fast_allocator(TARGET): the program TARGET allocates through mimalloc instead of the C
# library's allocator. Reading a large schema makes millions of small objects on two threads
# at once; mimalloc makes and frees them with less time and memory. It is linked even where
# the program names none of its functions, so that it comes before the C library when
# malloc and free are looked up, for every library of the process.
function(kelm_fast_allocator target)
  if(NOT KELM_SANITIZE)
    target_link_libraries(${target} PRIVATE -Wl,--push-state,--no-as-needed mimalloc -Wl,--pop-state)
  endif()
endfunction()
