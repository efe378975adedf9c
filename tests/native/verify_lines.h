// Markdown lines as the numbering job writes them, for the verify tests.
#pragma once

#include <string>

#include "number_lines.h"

inline const std::string kVerifyBreak = "<div style=\"page-break-after:always\"></div>";

inline std::string NumberLine(const std::string& header, int reads, int total, bool paren = false) {
  return ExpectedNumberLine(reads, total, paren, header);
}

inline std::string Heading(const std::string& marks, const std::string& text, int page) {
  return marks + " " + text + " <span style=\"color: transparent;\"> ..." + std::to_string(page) +
         "</span>";
}
