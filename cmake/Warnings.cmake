# One warning set for every target of the project.
option(KESTRIN_WERROR "Treat compiler warnings as errors (on in CI)" OFF)

add_library(kestrin_warnings INTERFACE)
target_compile_options(kestrin_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wundef
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wcast-qual
  -Wnull-dereference -Wimplicit-fallthrough -Wformat=2)
if(KESTRIN_WERROR)
  target_compile_options(kestrin_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
