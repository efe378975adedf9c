// The page-number line: the one place that composes it and reads it back.
// The jobs write it, Delete and check recognise it, verify and --fix read
// and renumber it, and the fuzzer and the tests build their expected lines
// with it.
//
//   kNumberDivHead, " right" or " center", kNumberSpanHead,
//   "font-size: F%; color:C\">", a header and kHeaderSpaces (or neither),
//   " R / T" or " ( R / T )", kNumberDivTail
//
// A page of front matter shows its number alone, in lower-case roman
// numerals: " ii" or " ( ii )".
//
// Everything before the numbers is the head; it is the same on every page
// of a job, so it is composed once.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "paging/line_reader.h"

// What the number line looks like, as the job's choices give it.
struct NumberLook {
  int32_t positionChoice;  // 0 right, any other centre
  int32_t colorChoice;     // 0 black, 1 gray, any other customColor
  const char* fontSize;    // one '%' at its end is the head's own
  const char* customColor;
  const char* header;
};

// Writes the head into out[0, outSize) as snprintf does and answers its
// whole length, so a length of outSize or more says it did not fit (out
// may be null when outSize is 0).
size_t ComposeNumberHead(const NumberLook& look, char* out, size_t outSize);

// The numbers a line shows: " R / T", or " ( R / T )" with paren; with
// front, R alone in roman numerals (total is then 0).
struct ShownNumbers {
  int32_t reads;
  int32_t total;
  bool paren;
  bool front;
};

// The numbers in their format; answers the length written (cut to fit).
size_t FormatNumbers(const ShownNumbers& numbers, char* out, size_t outSize);

// Everything after the head: the numbers and the tail, without a line end.
size_t FormatLineEnd(const ShownNumbers& numbers, char* out, size_t outSize);

// A whole line of a job's, without its line end, cut to fit.
size_t ComposeNumberLine(const NumberLook& look, const ShownNumbers& numbers, char* out,
                         size_t outSize);

// Only a whole line of the shape above is ours: a writer's own centred
// line stays. The numbers sit in [numbersStart, numbersEnd), just before
// the tail.
struct NumberLineParts {
  size_t numbersStart;
  size_t numbersEnd;
  int32_t reads;
  int32_t total;  // 0 on a front-matter line
  bool paren;
  bool front;
};

ShownNumbers ShownBy(const NumberLineParts& parts);

bool ParseNumberLine(const LinePiece& line, NumberLineParts* parts);

// A number line of the jobs' shape, whoever wrote it (a job replaces or
// takes it out, verify reads it): one ParseNumberLine reads.
bool IsNumberLine(const LinePiece& line);
