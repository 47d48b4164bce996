#pragma once
// What must hold for every input. A broken rule aborts, so that libFuzzer
// keeps the input that broke it as a reproducer.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                                \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: broken rule: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
      std::abort();                                                                                \
    }                                                                                              \
  } while (false)
