# What keeps a build from scratch short (CI builds everything from scratch on two cores).
#
# Test and benchmark programs of the Windows builds are compiled unoptimized with line tables only:
# they are most of what a build compiles, and at -O2 -g a test file took three times as long. The
# code they test or measure (the product's libraries) keeps the build type's flags, as shipped.
# Their executables are linked by LLVM's linker where it is installed (tools/link-with-lld.py):
# GNU ld took 6 to 14 seconds for each test program, lld takes under one. The shipped executables
# keep GNU ld.
#   kestrin_quick_build(TARGET...)
option(KESTRIN_OPTIMIZED_BENCHMARKS "Compile the benchmarks' own code with the build type's flags" OFF)
option(KESTRIN_LLD "Link the Windows test and benchmark programs with ld.lld where it is installed" ON)
if(WIN32 AND KESTRIN_LLD)
  find_program(KESTRIN_LD_LLD ld.lld)
  find_package(Python3 COMPONENTS Interpreter)
endif()

function(kestrin_quick_build)
  if(NOT WIN32)
    return()  # the native build is a Debug build already
  endif()
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-O0;-g1>")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND KESTRIN_LLD AND KESTRIN_LD_LLD AND Python3_Interpreter_FOUND)
      set_target_properties(${target} PROPERTIES
        CXX_LINKER_LAUNCHER "${Python3_EXECUTABLE};${PROJECT_SOURCE_DIR}/tools/link-with-lld.py")
    endif()
  endforeach()
endfunction()

function(kestrin_benchmark_build)
  if(NOT KESTRIN_OPTIMIZED_BENCHMARKS)
    kestrin_quick_build(${ARGN})
  endif()
endfunction()

# The product's libraries are compiled a few files to a unit: each file parsed the same standard
# and Windows headers again, which was most of its time. The files keep their own sources and
# anonymous namespaces apart by name, so that they also build one by one (KESTRIN_UNITY=OFF).
#   kestrin_unity_build(TARGET...)
option(KESTRIN_UNITY "Compile the product's libraries a few files to a unit" ON)

function(kestrin_unity_build)
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${KESTRIN_UNITY} UNITY_BUILD_BATCH_SIZE 8)
  endforeach()
endfunction()

# Test programs are built the same way, a few files to a unit; their files keep their helpers'
# names apart for it.
#   kestrin_test_program(TARGET...)
function(kestrin_test_program)
  foreach(target IN LISTS ARGN)
    kestrin_unity_build(${target})
    kestrin_quick_build(${target})
    kestrin_gtest_header(${target})
  endforeach()
endfunction()

# GoogleTest's header, precompiled once for all the Windows test programs: parsing it took 4 of
# the 15 to 25 seconds of each of their units. A target of its own, with the test programs' flags
# (the quick build's, GoogleTest's, the warnings), makes it, so that building one test program
# builds no other.
#   kestrin_gtest_header(TARGET)
option(KESTRIN_GTEST_PCH "Precompile GoogleTest's header once for the Windows test programs" ON)

function(kestrin_gtest_header target)
  if(NOT WIN32 OR NOT KESTRIN_GTEST_PCH)
    return()
  endif()
  if(NOT TARGET kestrin_gtest_header)
    set(unit ${CMAKE_BINARY_DIR}/kestrin_gtest_header.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "// The unit that GoogleTest's precompiled header is made with.\n")
    add_library(kestrin_gtest_header OBJECT ${unit})
    target_link_libraries(kestrin_gtest_header PRIVATE GTest::gtest kestrin_warnings)
    kestrin_quick_build(kestrin_gtest_header)
    target_precompile_headers(kestrin_gtest_header PRIVATE <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} REUSE_FROM kestrin_gtest_header)
endfunction()
