# Native builds take Debian's packaged GoogleTest; cross builds compile it from its sources.
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  kestrin_quick_build(gtest gtest_main)
  # Nobody steps into GoogleTest: no debug information, smaller test programs to link.
  target_compile_options(gtest PRIVATE -g0)
  target_compile_options(gtest_main PRIVATE -g0)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
