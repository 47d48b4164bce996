#pragma once
// Failures as tests compare them: with the number they carry (a link's result
// code, a failure number; 0 for none), whatever their category, and printed
// by category and number.

#include <ostream>

#include "common/error.h"

namespace tovrex {

inline bool operator==(const Error& error, int number) {
  return error ? error.Number() == number : number == 0;
}

inline void PrintTo(const Error& error, std::ostream* os) {
  if (!error) {
    *os << "no failure";
    return;
  }
  *os << error.code.category().name() << " " << error.Number();
  if (!error.path.empty()) *os << " (" << error.path << ")";
}

}  // namespace tovrex
