// Numbers in user texts: the page count of a "[TOC]" line and the skip list.
#include <stdint.h>
#include <string.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "common/numbers.h"
#include "paging/skip_table.h"

namespace {

// Each case pairs a text with its value and the bytes consumed: whitespace is skipped, a sign must
// be followed at once by digits (" + 1" consumes nothing), "0x10" stops after the 0, and a value
// past 32 bits clamps to INT32_MAX or INT32_MIN while all its digits are consumed, so "4294967299"
// gives INT32_MAX with 10 bytes.
TEST(NumbersTest, LeadingNumberLikeStrtolWithin32Bits) {
  struct Case {
    const char* text;
    int32_t value;
    int consumed;
  };
  const Case cases[] = {
      {"", 0, 0},          {"abc", 0, 0},        {" 2", 2, 2},           {"3 pages", 3, 1},
      {"-3", -3, 2},       {"+7x", 7, 2},        {"-", 0, 0},            {" + 1", 0, 0},
      {"\t\n 5", 5, 4},    {"0x10", 0, 1},       {"2147483647", INT32_MAX, 10},
      {"2147483648", INT32_MAX, 10},             {"-2147483649", INT32_MIN, 11},
      {"4294967299", INT32_MAX, 10},             {"000000000000000000001", 1, 21},
  };
  for (const Case& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(ParseLeadingInt32(c.text, &end), c.value) << c.text;
    // When nothing is read, end stays at the text's start, so the distance is 0.
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
  }
}

// Pages never drop below one: empty, zero, negative and non-numeric texts give 1, and an overlong
// number saturates at INT32_MAX.
TEST(NumbersTest, TocPagesAreAtLeastOne) {
  const std::map<std::string, int32_t> cases = {
      {"", 1}, {"0", 1}, {"-3", 1}, {"abc", 1}, {" 2", 2}, {"3 pages", 3}, {"99999999999", INT32_MAX}};
  for (const auto& [text, pages] : cases) EXPECT_EQ(ReadTocPages(text.c_str()), pages) << text;
}

TEST(SkipTableTest, CountsEachMentionedNumber) {
  struct Case {
    const char* text;
    std::map<int, int> counts;  // every other entry is 0
  };
  // Spaces and commas both separate numbers. A token's leading number counts and the rest of it up
  // to the next separator is dropped, so "3-5" and "3;2" give only 3. Zero, negatives and 10000
  // leave no count.
  const Case cases[] = {
      {"", {}},
      {"3, 7 7,12", {{3, 1}, {7, 2}, {12, 1}}},
      {",, 5 ,", {{5, 1}}},
      {"0,10000,-4", {}},
      {"3-5", {{3, 1}}},
      {"3,x,2", {{3, 1}, {2, 1}}},
      {"3;2", {{3, 1}}},
      {"4294967299,9999", {{9999, 1}}},
      {"0x10,4", {{4, 1}}},
      {"\t3,\n", {{3, 1}}},
      {"+6 - 2 . 8", {{6, 1}, {2, 1}, {8, 1}}},
  };
  for (const Case& c : cases) {
    // The table is left uninitialized, so FillSkipTable must write every entry; the loop below
    // checks the zeros too.
    int8_t table[kSkipTableSize];
    FillSkipTable(c.text, table);
    for (int n = 0; n < kSkipTableSize; ++n) {
      auto expected = c.counts.find(n);
      EXPECT_EQ(table[n], expected == c.counts.end() ? 0 : expected->second) << c.text << " @" << n;
    }
  }
}

// Each counter is an int8_t, so 300 mentions must stop at 127 instead of wrapping negative.
TEST(SkipTableTest, CountersStopAt127) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "5 ";
  int8_t table[kSkipTableSize];
  FillSkipTable(text.c_str(), table);
  EXPECT_EQ(table[5], 127);
}

}  // namespace

// Front matter's numbers: written one way, and read back only in that way.
TEST(NumbersTest, RomanNumerals) {
  struct Case {
    int32_t value;
    const char* roman;
  };
  const Case cases[] = {{1, "i"},        {4, "iv"},       {9, "ix"},     {14, "xiv"},
                        {40, "xl"},      {90, "xc"},      {400, "cd"},   {1994, "mcmxciv"},
                        {3888, "mmmdccclxxxviii"}, {3999, "mmmcmxcix"}};
  for (const Case& c : cases) {
    char out[16];
    EXPECT_EQ(std::string(out, FormatRoman(c.value, out)), c.roman);
  }
  // Every value up to kHighestRoman must read back whole: the same number, with end moved to the
  // first byte.
  for (int32_t value = 1; value <= kHighestRoman; ++value) {
    char out[16];
    size_t length = FormatRoman(value, out);
    size_t end = length;
    int32_t read = 0;
    ASSERT_TRUE(ReadRomanBackward(out, 0, &end, &read)) << value;
    EXPECT_EQ(read, value);
    EXPECT_EQ(end, 0u);
  }
  // Out of range: decimal, as any page number.
  char out[16];
  EXPECT_EQ(std::string(out, FormatRoman(0, out)), "0");
  EXPECT_EQ(std::string(out, FormatRoman(4000, out)), "4000");
  // Not the one way of writing a number, or nothing to read.
  for (const char* text : {"iiii", "ic", "vx", "iix", "xxxx", "dd", "mmmm", "", "I", " "}) {
    size_t end = strlen(text);
    int32_t read = 0;
    EXPECT_FALSE(ReadRomanBackward(text, 0, &end, &read)) << text;
  }
  // Read back to the floor, and no further.
  const char text[] = "cxiv";
  // With a floor of 1 the leading c is not read, so "xiv" gives 14 and end stops at 1.
  size_t end = 4;
  int32_t read = 0;
  EXPECT_TRUE(ReadRomanBackward(text, 1, &end, &read));
  EXPECT_EQ(read, 14);
  EXPECT_EQ(end, 1u);
}
