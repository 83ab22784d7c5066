# Warning and floating-point settings for the project's own targets. Generated and third-party code
# is compiled without them (see orx_target_defaults' callers).
function(orx_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  # Physics results must not depend on whether the compiler fused a multiply and an add.
  target_compile_options(${target} PRIVATE -ffp-contract=off)
endfunction()
