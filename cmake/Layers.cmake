# Which of our folders the code of each layer may include, lowest layer first. The portable core
# (platform's interfaces, lib, scan, repair) builds and is tested on Linux; above it the bindings of
# the interfaces to a system (bindings/win32, bindings/posix), then the window layer, the shell, and the programs.
# Tests and benchmarks stand on everything and include from the repository root.
# tools/check-layers.sh checks the same table from the sources alone, without a build.
set(KESTRIN_LAYER_platform platform)
set(KESTRIN_LAYER_lib platform lib)
set(KESTRIN_LAYER_scan platform lib scan)
set(KESTRIN_LAYER_repair platform lib scan repair)
set(KESTRIN_LAYER_win32 platform lib bindings/win32)
set(KESTRIN_LAYER_posix platform lib bindings/posix)
set(KESTRIN_LAYER_ui platform lib bindings/win32 ui)
set(KESTRIN_LAYER_shell platform lib bindings/win32 ui shell)
set(KESTRIN_LAYER_app platform lib scan repair bindings/win32 ui shell app)
# The console companion, on every system: the core and the bindings, no window.
set(KESTRIN_LAYER_kestrinc platform lib scan repair bindings/win32 bindings/posix app/kestrinc)

# A link at `link` to `target`, made anew when it leads elsewhere (a build folder kept from a
# checkout in another place would otherwise compile that checkout's files).
function(kestrin_layer_link target link)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL target)
      return()
    endif()
    file(REMOVE ${link})
  elseif(IS_DIRECTORY ${link})
    file(REMOVE_RECURSE ${link})  # a folder of links an older layout made
  endif()
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

# Every include of ours names its file from the repository root ("lib/Csv.h"), so the root as an
# include folder would let any file include any other. Instead each layer has a folder of its own
# in the build tree holding links to only the folders it may include, and its targets include from
# that folder alone: an include of a higher layer names a file the compiler does not find.
function(kestrin_layer_folder layer out)
  set(parts ${KESTRIN_LAYER_${layer}})
  if(NOT parts)
    message(FATAL_ERROR "no layer named ${layer}")
  endif()
  set(folder ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${folder})
  foreach(part IN LISTS parts)
    set(link ${folder}/${part})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    kestrin_layer_link(${PROJECT_SOURCE_DIR}/${part} ${link})
  endforeach()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

#   kestrin_layer(LAYER TARGET...)
function(kestrin_layer layer)
  kestrin_layer_folder(${layer} folder)
  foreach(target IN LISTS ARGN)
    target_include_directories(${target} PRIVATE ${folder})
  endforeach()
endfunction()

# A header is compiled only where the files that include it are, which may be allowed what the
# header is not. One with a source file of its own that includes it is compiled within its layer
# that way; the others, each layer's headers alone, are compiled together once more, from the
# layer's own folder. Checked once: the core's in the native build, the others' in the Windows
# build with tests (a build of the packaged executables alone skips it).
#   kestrin_layer_headers(LAYER FOLDER)
set(KESTRIN_CORE_LAYERS platform lib scan repair)
function(kestrin_layer_headers layer source_folder)
  if(DEFINED BUILD_TESTING AND NOT BUILD_TESTING)
    return()
  endif()
  if(WIN32 AND layer IN_LIST KESTRIN_CORE_LAYERS)
    return()
  endif()
  file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source_folder}/*.h)
  set(text "// Made by cmake/Layers.cmake: the headers of ${source_folder} that no source file of theirs includes.\n")
  set(alone 0)
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" source ${PROJECT_SOURCE_DIR}/${header})
    if(EXISTS ${source})
      file(STRINGS ${source} includes_it REGEX "^#include \"${header}\"")
      if(includes_it)
        continue()
      endif()
    endif()
    string(APPEND text "#include \"${header}\"\n")
    math(EXPR alone "${alone} + 1")
  endforeach()
  if(alone EQUAL 0)
    return()
  endif()
  string(REPLACE "/" "_" name ${source_folder})
  set(source ${CMAKE_BINARY_DIR}/layers/headers/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "${text}")
  add_library(kestrin_${name}_headers OBJECT ${source})
  target_link_libraries(kestrin_${name}_headers PRIVATE kestrin_warnings)
  kestrin_layer(${layer} kestrin_${name}_headers)
endfunction()
