# Warnings as errors for the project's own targets: on in scripts/check, scripts/test,
# scripts/bench and CI, off for whoever builds Orvanel with another compiler than the ones it is
# tested with, where a new warning should not stop the build.
option(ORVANEL_WERROR "Treat the compiler's warnings as errors in Orvanel's own targets" OFF)

# Floating point exactly as written: the legend, the colour tables and the resampling depend on
# every rounding step. The program never reads errno after a mathematical function, so without
# math errno the compiler may round (llrint, lrint) and take square roots inline: the same
# values, without a library call each.
function(orvanel_target_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math -fno-math-errno)
  if(ORVANEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ 12 at -O3 reports a false overlap inside std::string assignment (GCC bug 105329).
    target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-restrict)
    # g++ 12's vectoriser of straight-line code drops a rounding to single precision when it
    # pairs two of them: (double)(float)(a / b) beside (double)(float)(c / d) comes out as the
    # unrounded quotients, at -O2 already. The hologram's tilt is such a pair. Loops are still
    # vectorised.
    target_compile_options(${target} PRIVATE -fno-tree-slp-vectorize)
    # The core is also compiled position-independent for the Python module. There g++ would
    # call each of its functions through the module's table of symbols, in case another library
    # replaced it, and inline none into a loop, not even in its own file. Nothing replaces
    # Orvanel's functions (clang assumes as much by default).
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
endfunction()

# The name a shared library is loaded by at run time ("libzip.so.4"): the file that the linker's
# libNAME.so points to, cut after its major version (a flavour after the name is kept:
# "libhdf5_serial.so.103"). It is compiled into source as the definition
# define (ORVANEL_ZIP_SONAME="libzip.so.4"), for the source that loads the library.
function(orvanel_define_shared_object_name define name hints source)
  find_library(ORVANEL_LIBRARY_${name} NAMES ${name} HINTS ${hints} REQUIRED)
  get_filename_component(real "${ORVANEL_LIBRARY_${name}}" REALPATH)
  get_filename_component(file "${real}" NAME)
  string(REGEX REPLACE "^(lib${name}[_a-z]*\\.so\\.[0-9]+).*$" "\\1" soname "${file}")
  set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS "${define}=\"${soname}\"")
endfunction()
