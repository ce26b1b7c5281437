# One warning set for every target of the project.
add_library(kestrin_warnings INTERFACE)
target_compile_options(kestrin_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wundef
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wcast-qual
  -Wnull-dereference -Wimplicit-fallthrough -Wformat=2)
