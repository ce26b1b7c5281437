# Test and benchmark programs of the Windows builds are compiled unoptimized with line tables only:
# they are most of what a build compiles, and at -O2 -g a test file took three times as long. The
# code they test or measure (the product's libraries) keeps the build type's flags, as shipped.
#   kestrin_quick_build(TARGET...)
option(KESTRIN_OPTIMIZED_BENCHMARKS "Compile the benchmarks' own code with the build type's flags" OFF)

function(kestrin_quick_build)
  if(NOT WIN32)
    return()  # the native build is a Debug build already
  endif()
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-O0;-g1>")
  endforeach()
endfunction()

function(kestrin_benchmark_build)
  if(NOT KESTRIN_OPTIMIZED_BENCHMARKS)
    kestrin_quick_build(${ARGN})
  endif()
endfunction()
