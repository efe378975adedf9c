// Decimal numbers in user texts, read the way strtol reads them but always
// within 32 bits, whatever the width of long on the platform.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Skips leading white space, takes one optional '+' or '-' and the decimal
// digits after it. Without digits the result is 0 and *end (when given) is
// text itself, as with strtol. A value beyond 32 bits gives the nearest limit.
int32_t ParseLeadingInt32(const char* text, const char** end);

// a + b, held at the 32-bit limits instead of overflowing.
int32_t SaturatingAdd(int32_t a, int64_t b);

// Writes value in decimal as "%d" does, without a NUL; returns the number
// of bytes (at most 11). printf is far slower, and the jobs format a
// number for every page and every heading.
size_t FormatDecimal(int32_t value, char* out);

// Reads the decimal number, with an optional '-', that ends at text[*end]
// and starts no earlier than text[floor], moving *end to its first
// character. False when there is none, a digit stands right before it, or
// it does not fit 32 bits.
bool ReadDecimalBackward(const char* text, size_t floor, size_t* end, int32_t* value);

// Front matter is numbered in lower-case roman numerals up to this value.
constexpr int32_t kHighestRoman = 3999;

// Writes value in lower-case roman numerals ("iv", "mmxxvi"), without a
// NUL; answers the number of bytes (at most 15, for 3888). A value out of
// 1..kHighestRoman is written in decimal.
size_t FormatRoman(int32_t value, char* out);

// Reads the lower-case roman numeral that ends at text[*end] and starts no
// earlier than text[floor], moving *end to its first letter. Only the form
// FormatRoman writes counts: "iiii" or "ic" is no number.
bool ReadRomanBackward(const char* text, size_t floor, size_t* end, int32_t* value);
