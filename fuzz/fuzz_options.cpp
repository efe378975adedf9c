// The fuzz target's options: see fuzz_options.h.
#include "fuzz_options.h"

#include <stdio.h>
#include <string.h>

#include "paging/job_steps.h"
#include "paging/line_rules.h"
#include "paging/skip_table.h"

namespace {

struct TocChoice {
  const char* text;
  int32_t pages;
};

const TocChoice kTocChoices[16] = {
    {"1", 1},        {"3", 3},         {"", 1},           {"0", 1},
    {"-3", 1},       {" 2", 2},        {"2147483647", 2147483647},
    {"abc", 1},      {"99999999999", 2147483647},         {"5 pages", 5},
    {"2", 2},        {"+4", 4},        {"\t7", 7},        {"1000000000", 1000000000},
    {"-2147483648", 1},                {"9997", 9997},
};

struct SkipChoice {
  const char* text;
  int numbers[8];  // the numbers the text mentions, ended by 0
};

char manyTwos[400];  // "2," 130 times: the counter for 2 stops at 127

const SkipChoice kSkipChoices[16] = {
    {"", {0}},
    {"3", {3, 0}},
    {"3,3", {3, 3, 0}},
    {"2, 5 7", {2, 5, 7, 0}},
    {"1", {1, 0}},
    {"3,x,2", {3, 2, 0}},
    {"3;2", {3, 0}},
    {"4294967299", {0}},
    {"0,10000,-4", {0}},
    {"2,3,4,5,6,7,8,9", {2, 3, 4, 5, 6, 7, 8, 9}},
    {"9999", {9999, 0}},
    {"9998, 9999,9998", {9998, 9999, 9998, 0}},
    {manyTwos, {0}},  // its counts are set apart in TakeOptions
    {"1,2,3", {1, 2, 3, 0}},
    {" ,, 5 ,", {5, 0}},
    {"3x,2", {3, 2, 0}},
};
constexpr int kManyTwosChoice = 12;

const char* const kHeaderChoices[] = {
    "",     "Guide", "%s%n%d", "&nbsp;",       "\"><b>x", "\xe6\x97\xa5\xe6\x9c\xac",
    "a\nb", "P. ",   "\t",     "</span></div>"};
constexpr int kHeaderChoiceCount = sizeof kHeaderChoices / sizeof kHeaderChoices[0];
// Header choices past the table: a header that makes the head exactly as
// long as allowed, one byte longer, and far too long.
constexpr int kHeaderFillExact = kHeaderChoiceCount;
constexpr int kHeaderFillOver = kHeaderChoiceCount + 1;
constexpr int kHeaderFar = kHeaderChoiceCount + 2;

const char* const kColorChoices[] = {"blue", "", "#ff0000", "%n%s", "red\"; x: \"", "\r"};
const char* const kFontChoices[] = {"80", "", "100", "%%", "9999999999", "abc", "1\n2"};

const int32_t kSwitchValues[4] = {0, 1, -1, 2147483647};
const int32_t kChoiceValues[4] = {0, 1, 2, -2147483647 - 1};

constexpr int kRawText = 0xC0;  // option text bytes from here on take raw text

// A text option: a table entry, or up to 63 bytes of the input.
void TakeText(uint8_t choice, const char* const* table, int tableSize, const uint8_t** data,
              size_t* size, char* out, size_t outSize) {
  if (choice < kRawText) {
    snprintf(out, outSize, "%s", table[choice % tableSize]);
    return;
  }
  size_t length = choice & 0x3F;
  if (length > *size) length = *size;
  if (length > outSize - 1) length = outSize - 1;
  memcpy(out, *data, length);
  out[length] = '\0';  // a NUL inside ends the text, as it would in a slot
  *data += length;
  *size -= length;
}

}  // namespace

// The head's length, by the composer the jobs use.
size_t HeadLength(const Options& o) {
  NumberLook look = {o.input.positionChoice, o.input.colorChoice, o.font, o.color, o.header};
  return ComposeNumberHead(look, nullptr, 0);
}

namespace {

void FillHeader(Options& o, size_t headLength) {
  o.header[0] = '\0';
  size_t without = HeadLength(o) + 18;  // with a header, its "&nbsp;" x3 counts too
  size_t length = headLength > without ? headLength - without : 1;
  if (length > sizeof o.header - 1) length = sizeof o.header - 1;
  memset(o.header, 'h', length);
  o.header[length] = '\0';
}

}  // namespace

void TakeOptions(Options& o, const char* markdownPath, const uint8_t** data, size_t* size) {
  uint8_t b[kOptionBytes] = {0};
  size_t have = *size < kOptionBytes ? *size : kOptionBytes;
  memcpy(b, *data, have);
  *data += have;
  *size -= have;

  o.input.colorChoice = kChoiceValues[b[0] & 3];
  o.input.positionChoice = kChoiceValues[(b[0] >> 2) & 3];
  o.input.formatChoice = kChoiceValues[(b[0] >> 4) & 3];
  o.input.keepExistingBackup = (b[0] & 0x40) ? kSwitchValues[1 + (b[1] & 1)] : 0;
  o.input.numberFirstPage = (b[0] & 0x80) ? kSwitchValues[1 + ((b[1] >> 1) & 1)] : 0;
  o.input.annotateHeadings = (b[1] & 4) ? kSwitchValues[1 + ((b[1] >> 3) & 1) * 2] : 0;

  const TocChoice& toc = kTocChoices[b[1] >> 4];
  o.input.tocPageCount = toc.text;
  o.tocPages = toc.pages;

  int skip = b[2] & 15;
  o.input.skipPages = kSkipChoices[skip].text;
  memset(o.skipCounts, 0, sizeof o.skipCounts);
  if (skip == kManyTwosChoice) {
    o.skipCounts[2] = 127;
  } else {
    for (int k = 0; k < 8 && kSkipChoices[skip].numbers[k] != 0; ++k) {
      int n = kSkipChoices[skip].numbers[k];
      if (n >= 1 && n <= 9999 && o.skipCounts[n] < 127) ++o.skipCounts[n];
    }
  }
  o.stretch = (b[2] & 0xF0) == 0xF0;
  // Front matter for half the inputs; the bits are shared with the stretch.
  static const char* const kFrontChoices[] = {"0", "1", "3", "0"};
  o.input.frontPages = kFrontChoices[(b[6] >> 4) & 3];
  o.frontPages = ReadFrontPages(o.input.frontPages);
  o.stretchLine = b[6];
  o.stretchShape = b[7];
  o.executes = 1 + (b[8] & 0x7F) % 3;
  o.input.noBackup = (b[8] & 0x80) ? kSwitchValues[1 + (b[1] & 1)] : 0;
  o.splits[0] = b[9];
  o.splits[1] = b[10];

  TakeText(b[4], kColorChoices, sizeof kColorChoices / sizeof kColorChoices[0], data, size, o.color,
           sizeof o.color);
  TakeText(b[5], kFontChoices, sizeof kFontChoices / sizeof kFontChoices[0], data, size, o.font,
           sizeof o.font);
  int header = b[3] < kRawText ? b[3] % (kHeaderChoiceCount + 3) : -1;
  if (header == kHeaderFillExact) {
    FillHeader(o, kHeadLimit);
  } else if (header == kHeaderFillOver) {
    FillHeader(o, kHeadLimit + 1);
  } else if (header == kHeaderFar) {
    memset(o.header, 'H', 1100);
    o.header[1100] = '\0';
  } else {
    TakeText(b[3], kHeaderChoices, kHeaderChoiceCount, data, size, o.header, sizeof o.header);
  }
  o.input.headerText = o.header;
  o.input.customColor = o.color;
  o.input.fontSizePercent = o.font;
  o.input.markdownPath = markdownPath;
}

void PrepareOptionTables() {
  char* p = manyTwos;
  for (int k = 0; k < 130; ++k, p += 2) memcpy(p, "2,", 3);
}
