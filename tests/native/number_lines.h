// The number lines the tests expect, composed by the jobs' own composer with
// the look a first start gives (right, 80%, black). The composer itself is
// judged against whole lines written out in insert_test.cpp.
#pragma once

#include <string>

#include "paging/number_line.h"

inline std::string ComposedLine(const ShownNumbers& shown, const std::string& header) {
  NumberLook look = {0, 0, "80", "", header.c_str()};
  char line[2048];
  size_t length = ComposeNumberLine(look, shown, line, sizeof line);
  return std::string(line, length);
}

inline std::string ExpectedNumberLine(int reads, int total, bool paren = false,
                                      const std::string& header = "") {
  return ComposedLine(ShownNumbers{reads, total, paren, false}, header);
}

// A page of front matter: its number alone, in roman numerals.
inline std::string ExpectedFrontLine(int reads, bool paren = false, const std::string& header = "") {
  return ComposedLine(ShownNumbers{reads, 0, paren, true}, header);
}
