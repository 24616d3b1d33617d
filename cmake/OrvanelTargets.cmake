# Warnings as errors for the project's own targets, and floating point exactly as written:
# the legend, the colour tables and the resampling depend on every rounding step.
function(orvanel_target_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror -ffp-contract=off -fno-fast-math)
endfunction()
