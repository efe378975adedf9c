/*
 * Reads and writes page numbers in decimal and lower-case roman numerals, forward from user text
 * and backward from a given end inside longer text. Every path stays within 32 bits: parsing
 * clamps, adding saturates, and the backward readers refuse what does not fit. The roman reader
 * checks its sum by writing it again with FormatRoman, so reading accepts exactly what writing
 * produces over 1..kHighestRoman.
 */
#include "common/numbers.h"

#include <string.h>

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The roman letters and what each adds, largest first, with the pairs
// that subtract.
struct RomanStep {
  int32_t value;
  const char* letters;
};
// Largest first, so FormatRoman can subtract greedily: 1994 becomes m, cm, xc, iv.
const RomanStep kRomanSteps[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                 {90, "xc"},  {50, "l"},   {40, "xl"},  {10, "x"},   {9, "ix"},
                                 {5, "v"},    {4, "iv"},   {1, "i"}};

int32_t RomanLetterValue(char c) {
  switch (c) {
    case 'i': return 1;
    case 'v': return 5;
    case 'x': return 10;
    case 'l': return 50;
    case 'c': return 100;
    case 'd': return 500;
    case 'm': return 1000;
    default: return 0;
  }
}

}  // namespace

int32_t ParseLeadingInt32(const char* text, const char** end) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (*p < '0' || *p > '9') {
    // A sign with no digit after it consumes nothing: "-x" leaves *end at text.
    if (end != nullptr) *end = text;
    return 0;
  }
  // Past this bound the value is clamped anyway; stop growing it.
  const int64_t kBound = int64_t{INT32_MAX} + 1;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Once value reaches kBound it stops growing, which still yields both limits exactly.
    // "-2147483648" reaches 2147483648 and negates to INT32_MIN, while any longer run clamps.
    if (value < kBound) value = value * 10 + (*p - '0');
  }
  if (end != nullptr) *end = p;
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t SaturatingAdd(int32_t a, int64_t b) {
  int64_t sum = int64_t{a} + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

size_t FormatDecimal(int32_t value, char* out) {
  // Ten places hold INT32_MIN's 2147483648, the longest magnitude.
  char digits[10];
  size_t count = 0;
  // Through 64 bits, so the lowest value has a positive counterpart.
  int64_t rest = value < 0 ? -int64_t{value} : int64_t{value};
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  size_t length = 0;
  if (value < 0) out[length++] = '-';
  while (count > 0) out[length++] = digits[--count];
  return length;
}

bool ReadDecimalBackward(const char* text, size_t floor, size_t* end, int32_t* value) {
  size_t p = *end;
  while (p > floor && IsDigit(text[p - 1]) && *end - p < 10) --p;
  if (p == *end || (p > floor && IsDigit(text[p - 1]))) return false;
  int64_t number = 0;
  for (size_t i = p; i < *end; ++i) number = number * 10 + (text[i] - '0');
  // A '-' just before the digits is taken as a sign whatever precedes it: in "a-5" ending at 3,
  // the value is -5 and *end becomes 1.
  if (p > floor && text[p - 1] == '-') {
    --p;
    number = -number;
  }
  // Ten digits can exceed 32 bits, as 9999999999 does.
  if (number > INT32_MAX || number < INT32_MIN) return false;
  *value = static_cast<int32_t>(number);
  *end = p;
  return true;
}

size_t FormatRoman(int32_t value, char* out) {
  if (value < 1 || value > kHighestRoman) return FormatDecimal(value, out);
  size_t length = 0;
  for (const RomanStep& step : kRomanSteps) {
    for (; value >= step.value; value -= step.value) {
      for (const char* p = step.letters; *p != '\0'; ++p) out[length++] = *p;
    }
  }
  return length;
}

bool ReadRomanBackward(const char* text, size_t floor, size_t* end, int32_t* value) {
  const size_t kLongest = 15;
  size_t p = *end;
  while (p > floor && RomanLetterValue(text[p - 1]) != 0 && *end - p <= kLongest) --p;
  size_t length = *end - p;
  if (length == 0 || length > kLongest) return false;
  // Summed left to right, a letter before a larger one subtracting; then
  // written again, so that only the one way of writing a number counts.
  int32_t sum = 0;
  for (size_t i = p; i < *end; ++i) {
    int32_t letter = RomanLetterValue(text[i]);
    bool subtracts = i + 1 < *end && letter < RomanLetterValue(text[i + 1]);
    sum += subtracts ? -letter : letter;
  }
  char again[16];
  // "ic" sums to 99, which is written again as "xcix"; the lengths differ, so it is refused.
  if (sum < 1 || sum > kHighestRoman || FormatRoman(sum, again) != length ||
      memcmp(again, text + p, length) != 0) {
    return false;
  }
  *value = sum;
  *end = p;
  return true;
}
