/*
 * Turns option texts into paging numbers: how often each page number is to be skipped, how many
 * front-matter pages there are (capped at kHighestRoman), and how many pages a "[TOC]" line stands
 * for.
 */
#include "paging/skip_table.h"

#include <string.h>

#include "common/numbers.h"

void FillSkipTable(const char* text, int8_t table[kSkipTableSize]) {
  memset(table, 0, kSkipTableSize);
  const char* p = text;
  while (*p != '\0') {
    const char* after = p;
    int32_t number = ParseLeadingInt32(p, &after);
    if (after == p) {
      while (*p != '\0' && *p != ',' && *p != ' ') ++p;
    } else {
      // Zero and numbers from kSkipTableSize up are dropped; a repeat counts again, so "3, 3"
      // leaves table[3] at 2.
      if (number >= 1 && number < kSkipTableSize && table[number] < 127) ++table[number];
      p = after;
    }
    while (*p == ',' || *p == ' ') ++p;
  }
}

int32_t ReadFrontPages(const char* text) {
  int32_t pages = text != nullptr ? ParseLeadingInt32(text, nullptr) : 0;
  if (pages < 0) return 0;
  return pages > kHighestRoman ? kHighestRoman : pages;
}

int32_t ReadTocPages(const char* text) {
  int32_t pages = ParseLeadingInt32(text, nullptr);
  return pages < 1 ? 1 : pages;
}
