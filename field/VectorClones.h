#pragma once
// Loops over whole grids and tables that run on 32-byte vectors where the processor has them,
// the choice made once when the program loads (GCC on x86-64; one plain copy elsewhere).

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define ORVANEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVANEL_VECTOR_CLONES
#endif
