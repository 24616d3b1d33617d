# Warnings as errors for the project's own targets, and floating point exactly as written:
# the legend, the colour tables and the resampling depend on every rounding step.
function(orvanel_target_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror -ffp-contract=off -fno-fast-math)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ 12 at -O3 reports a false overlap inside std::string assignment (GCC bug 105329).
    target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-restrict)
  endif()
endfunction()
