#pragma once
// Asks the compiler to inline a small routine that sits on the path of every
// fetched value, where its own heuristics decline because it has two callers.

#if defined(_MSC_VER)
#define QX_ALWAYS_INLINE __forceinline
#else
#define QX_ALWAYS_INLINE inline __attribute__((always_inline))
#endif
