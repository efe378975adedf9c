// The settings file: what is written, and what is read back.
#include <stdio.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/store.h"
#include "settings/settings_codec.h"
#include "test_files.h"

namespace {

// Each test starts and ends with ResetStores, so values one test puts into the shared Settings and
// TextSlots stores never reach the next; after a reset the stores hold the defaults that
// FirstRunFile spells out.
class SettingsCodecTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStores(); }
  void TearDown() override { ResetStores(); }
  // Writes the bytes to the fixture's file and reads them into the stores, failing the test if the
  // read reports false; callers then inspect Settings and TextSlots directly.
  std::string Load(const std::string& bytes) {
    WriteFileBytes(path, bytes);
    EXPECT_TRUE(ReadSettingsFile(path.c_str()));
    return "";
  }
  TempFolder folder;
  // This initializer calls folder.Path, which works because members are initialized in declaration
  // order and folder is declared just above.
  std::string path = folder.Path("Foliostamp.ini");
};

// The lines of a file as a first run writes it, with the given rectangle.
std::string FirstRunFile(int left, int top, int right, int bottom) {
  std::string file = "20\r\n0\r\n" + std::to_string(left) + "\r\n" + std::to_string(top) + "\r\n" +
                     std::to_string(right) + "\r\n" + std::to_string(bottom) + "\r\n";
  for (int i = 0; i < 15; ++i) file += "0\r\n";
  // Slots 0 to 9: the colour, the TOC pages, the font size, no PDF yet,
  // no front matter.
  file += "21\r\n\r\n\r\n\r\nblue\r\n\r\n\r\n1\r\n80\r\n\r\n0\r\n";
  // The eleven empty lines finish the 21 text slots that the count 21 promises, so the file has 1
  // + 20 + 1 + 21 = 43 lines, each ending in CR LF.
  for (int i = 0; i < 11; ++i) file += "\r\n";
  return file;
}

// Only the window rectangle is set, so every other value written must be a default left by
// ResetStores, or the byte comparison fails.
TEST_F(SettingsCodecTest, FirstRunWritesFortyThreeLines) {
  Settings[kWindowLeft] = 100;
  Settings[kWindowTop] = 80;
  Settings[kWindowRight] = 700;
  Settings[kWindowBottom] = 500;
  ASSERT_TRUE(WriteSettingsFile(path.c_str()));
  const std::string written = ReadFileBytes(path);
  EXPECT_EQ(written, FirstRunFile(100, 80, 700, 500));
  size_t lines = 0;
  // Every line ends in CR LF, the last one included, so counting LF bytes counts lines.
  for (char c : written) lines += c == '\n';
  EXPECT_EQ(lines, 43u);
}

// The first line says how many integer lines follow, and the line after them says how many text
// lines follow. With 25 integers, the values 21 to 25 land in no setting, but their lines are
// still consumed, so 7 is read as the text count and "red" reaches slot 3.
TEST_F(SettingsCodecTest, CountsDecideWhatIsRead) {
  struct Case {
    const char* name;
    std::string file;
    int settings[kSettingsCount];
    const char* slot3;
    const char* slot6;
  };
  std::string ten = "10\r\n";
  for (int i = 1; i <= 10; ++i) ten += std::to_string(i) + "\r\n";
  ten += "4\r\na\r\nb\r\nc\r\nd\r\n";
  std::string twentyFive = "25\r\n";
  for (int i = 1; i <= 25; ++i) twentyFive += std::to_string(i) + "\r\n";
  twentyFive += "7\r\n\r\n\r\n\r\nred\r\n\r\n\r\n3\r\n";
  // Slots a file does not reach keep their defaults. A text count of 3 fills slots 0 to 2 and
  // leaves "blue" in slot 3. A file that ends early keeps the integers it has. A line without a
  // number counts 0. Blanks before a number are skipped.
  const Case cases[] = {
      {"first count of 10", ten, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "d", "1"},
      {"first count of 25", twentyFive,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, "red", "3"},
      {"text count of 3", "0\r\n3\r\nx\r\ny\r\nz\r\n", {}, "blue", "1"},
      {"ends after five integer lines", "20\r\n1\r\n2\r\n3\r\n4\r\n5\r\n", {1, 2, 3, 4, 5}, "blue", "1"},
      {"lines without numbers count 0", "abc\r\n2\r\ncolor\r\nx\r\n", {}, "blue", "1"},
      {"LF alone ends a line, blanks before a number", "2\n 1\n -9\n4\n\n\n\ngreen", {1, -9}, "green", "1"},
  };
  for (const Case& c : cases) {
    ResetStores();
    Load(c.file);
    for (int i = 0; i < kSettingsCount; ++i) EXPECT_EQ(Settings[i], c.settings[i]) << c.name << " @" << i;
    EXPECT_STREQ(TextSlots[kCustomColor], c.slot3) << c.name;
    EXPECT_STREQ(TextSlots[kTocPageCount], c.slot6) << c.name;
    // No case's text count reaches slot 7, so the default "80" must survive every read.
    EXPECT_STREQ(TextSlots[kFontSizePercent], "80") << c.name;
  }
}

TEST_F(SettingsCodecTest, LanguageOutsideItsRangeBecomesJapanese) {
  // The file holds one integer, the language; only 0 and 1 are kept, and anything else, negative
  // values included, reads as 0.
  const std::pair<const char*, int> cases[] = {{"2", 0}, {"1", 1}, {"-1", 0}, {"7", 0}};
  for (const auto& [stored, language] : cases) {
    Load(std::string("1\r\n") + stored + "\r\n");
    EXPECT_EQ(Settings[kLanguage], language) << stored;
  }
  // Starting from 5 shows that a read which fails because the file is missing still leaves the
  // language at 0.
  Settings[kLanguage] = 5;
  EXPECT_FALSE(ReadSettingsFile(folder.Path("missing.ini").c_str()));
  EXPECT_EQ(Settings[kLanguage], 0);
}

TEST_F(SettingsCodecTest, TextsRoundTripWhole) {
  SetTextSlot(kResultText, "Error: No .md file.\r\n");
  SetTextSlot(kHeaderText, std::string(31999, 'h').c_str());
  SetTextSlot(kMarkdownPath, "C:\\docs\\テスト.md");
  ASSERT_TRUE(WriteSettingsFile(path.c_str()));
  const std::string written = ReadFileBytes(path);
  // CR LF inside a text is written as bytes 11 and 7, so the text stays on one line before the
  // real line end.
  EXPECT_NE(written.find("Error: No .md file.\x0b\x07\r\n"), std::string::npos);

  ResetStores();
  ASSERT_TRUE(ReadSettingsFile(path.c_str()));
  EXPECT_STREQ(TextSlots[kResultText], "Error: No .md file.\r\n");
  EXPECT_EQ(std::string(TextSlots[kHeaderText]), std::string(31999, 'h'));
  EXPECT_STREQ(TextSlots[kMarkdownPath], "C:\\docs\\テスト.md");
  EXPECT_STREQ(TextSlots[kCustomColor], "blue");
}

TEST_F(SettingsCodecTest, OverlongAndUnterminatedLines) {
  // A hand-edited line longer than a slot keeps what fits; the next line
  // is still the next value. The last line needs no line end.
  Load("0\r\n3\r\n\r\n" + std::string(40000, 'r') + "\r\nlast");
  // The file has no integers and three text lines: slot 0 is empty, kResultText gets the
  // 40000-byte line cut to 31999 bytes, and kMarkdownPath gets the unterminated "last".
  EXPECT_EQ(std::string(TextSlots[kResultText]), std::string(31999, 'r'));
  EXPECT_STREQ(TextSlots[kMarkdownPath], "last");
}

TEST_F(SettingsCodecTest, UnwritableFileIsReported) {
  // Writing into a folder that does not exist returns false.
  EXPECT_FALSE(WriteSettingsFile(folder.Path("no/such/folder.ini").c_str()));
}

// A stand-in code page for the tests: Latin-1, where byte n is U+00nn.
bool Latin1ToUtf8(const char* text, char* out, size_t outSize) {
  // Bytes below 0x80 are copied as they are; others take two bytes. For example, 0xE9 gives 0xC3
  // (0xC0 | 3) and 0xA9 (0x80 | 0x29). The size check keeps a byte free for the terminator and
  // leaves an empty string when the output overflows.
  size_t used = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    size_t need = *p < 0x80 ? 1 : 2;
    if (used + need >= outSize) {
      out[0] = '\0';
      return false;
    }
    if (need == 1) {
      out[used++] = static_cast<char>(*p);
    } else {
      out[used++] = static_cast<char>(0xC0 | (*p >> 6));
      out[used++] = static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  out[used] = '\0';
  return true;
}

// Characters past U+00FF become '?', as a code page's default character.
bool Utf8ToLatin1(const char* text, char* out, size_t outSize, bool* exact) {
  *exact = true;
  size_t used = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    unsigned codePoint = *p;
    // The lead byte gives the number of continuation bytes, and 0x3F >> extra masks its payload.
    // For "é", stored as C3 A9, this yields 0x03, then 0x03 << 6 | 0x29 = 0xE9. A sequence cut
    // short stops at the terminator.
    int extra = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC0 ? 1 : 0;
    if (extra > 0) codePoint = *p & (0x3F >> extra);
    ++p;
    for (int i = 0; i < extra && *p != 0; ++i, ++p) codePoint = codePoint << 6 | (*p & 0x3F);
    if (used + 1 >= outSize) {
      out[0] = '\0';
      return false;
    }
    // A code point past U+00FF, such as 0x65E5, clears exact and is written as '?'.
    if (codePoint > 0xFF) *exact = false;
    out[used++] = codePoint > 0xFF ? '?' : static_cast<char>(codePoint);
  }
  out[used] = '\0';
  return true;
}

// Passed to WriteSettingsFile and ReadSettingsFile, so the tests can see which texts are written
// as code page bytes and which as UTF-8.
const SettingsTextConversions kLatin1 = {Latin1ToUtf8, Utf8ToLatin1};

// The text lines as earlier builds read them: lines end at LF (with a CR
// before it), bytes 11 and 7 turn back into CR and LF, and nothing else is
// looked at.
std::vector<std::string> EarlierBuildTexts(const std::string& file) {
  // Lines are split at LF, and one CR before the LF is dropped; the final CR LF starts no empty
  // line, so a whole file gives exactly 43 lines.
  std::vector<std::string> lines;
  for (size_t at = 0; at < file.size();) {
    size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    size_t length = end - at;
    if (length > 0 && file[end - 1] == '\r') --length;
    lines.push_back(file.substr(at, length));
    at = end + 1;
  }
  std::vector<std::string> texts;
  if (lines.size() != 43 || lines[21] != "21") return texts;
  for (size_t i = 22; i < lines.size(); ++i) {
    std::string text = lines[i];
    for (char& c : text) c = c == 7 ? '\n' : c == 11 ? '\r' : c;
    texts.push_back(text);
  }
  return texts;
}

// The bytes of a text line as saved, without its line end.
std::string TextLine(const std::string& file, int slot) {
  size_t at = 0;
  // Skips 22 lines (the count line, 20 integer lines and the text count line), plus one line per
  // earlier slot; this assumes the file was written with 20 integers.
  for (int line = 0; line < 22 + slot; ++line) at = file.find("\r\n", at) + 2;
  return file.substr(at, file.find("\r\n", at) - at);
}

// A text is written as code page bytes only when every character converts exactly; otherwise the
// whole line is UTF-8 after EF BB BF. One emoji is enough to switch. A text whose Latin-1 bytes
// would begin with EF BB BF is marked too, so a read cannot take it for the mark.
TEST_F(SettingsCodecTest, TextInTheCodePageWhenItFitsExactlyAfterTheMarkOtherwise) {
  const std::string kMark = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string text;  // UTF-8
    std::string line;  // as saved
  };
  const Case kCases[] = {
      {"ASCII", "My book", "My book"},
      {"Latin-1 letters", "Caf\u00e9 \u00dcn\u00efc\u00f6d\u00e9", "Caf\xe9 \xdcn\xef" "c\xf6" "d\xe9"},
      {"Japanese", "\u65e5\u672c\u8a9e", kMark + "\u65e5\u672c\u8a9e"},
      {"one emoji among Latin-1", "Caf\u00e9 \U0001F600", kMark + "Caf\u00e9 \U0001F600"},
      {"line ends stay stored as 11 and 7", "\ud55c\r\n", kMark + "\ud55c\x0b\x07"},
      {"a Latin-1 form that would read as the mark", "\u00ef\u00bb\u00bfx", kMark + "\u00ef\u00bb\u00bfx"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetStores();
    SetTextSlot(kHeaderText, c.text.c_str());
    ASSERT_TRUE(WriteSettingsFile(path.c_str(), kLatin1));
    EXPECT_EQ(TextLine(ReadFileBytes(path), kHeaderText), c.line);
    ResetStores();
    ASSERT_TRUE(ReadSettingsFile(path.c_str(), kLatin1));
    EXPECT_EQ(std::string(TextSlots[kHeaderText]), c.text);
  }
}

TEST_F(SettingsCodecTest, FileOfAnEarlierBuildLoadsFromItsCodePage) {
  std::string file = FirstRunFile(10, 20, 610, 420);
  std::string oldPath = "C:\\Caf\xe9\\r\xe9sum\xe9.md";
  // Offset 8 skips the text count line and the empty slots 0 and 1, so the Latin-1 path fills slot
  // 2, kMarkdownPath.
  file.replace(file.find("21\r\n\r\n\r\n") + 8, 0, oldPath);
  WriteFileBytes(path, file);
  ASSERT_TRUE(ReadSettingsFile(path.c_str(), kLatin1));
  EXPECT_STREQ(TextSlots[kMarkdownPath], "C:\\Caf\u00e9\\r\u00e9sum\u00e9.md");
  EXPECT_STREQ(TextSlots[kCustomColor], "blue");
  EXPECT_EQ(Settings[kWindowRight], 610);
  // Saved again, nothing in it changes.
  ASSERT_TRUE(WriteSettingsFile(path.c_str(), kLatin1));
  // The path converts back to Latin-1 exactly, so it is written without the mark and the bytes
  // match.
  EXPECT_EQ(ReadFileBytes(path), file);
}

TEST_F(SettingsCodecTest, AsciiFileSavesByteForByte) {
  std::string file = FirstRunFile(-4, 7, 800, 600);
  // Offset 6 puts the result text in slot 1, with its line end already stored as 11 and 7; the
  // read and write then use the default conversions.
  file.replace(file.find("21\r\n\r\n") + 6, 0, "Total 3 pages.\x0b\x07");
  file.replace(file.find("blue"), 4, "#ff8800");
  WriteFileBytes(path, file);
  ASSERT_TRUE(ReadSettingsFile(path.c_str()));
  ASSERT_TRUE(WriteSettingsFile(path.c_str()));
  EXPECT_EQ(ReadFileBytes(path), file);
}

TEST_F(SettingsCodecTest, EarlierBuildSeesTheMarkAndEverythingElse) {
  SetTextSlot(kResultText, "Total 3 pages.\r\n");
  SetTextSlot(kMarkdownPath, "C:\\Caf\u00e9.md");
  SetTextSlot(kHeaderText, "\u7b2c1\u7ae0 \U0001F600");
  ASSERT_TRUE(WriteSettingsFile(path.c_str(), kLatin1));

  // The earlier reader only splits lines and turns 11 and 7 back, so the marked header shows its
  // mark bytes, while the Latin-1 path and the ASCII texts read as intended.
  std::vector<std::string> texts = EarlierBuildTexts(ReadFileBytes(path));
  ASSERT_EQ(texts.size(), 21u);
  EXPECT_EQ(texts[kHeaderText], "\xEF\xBB\xBF\u7b2c1\u7ae0 \U0001F600");
  EXPECT_EQ(texts[kMarkdownPath], "C:\\Caf\xe9.md");
  EXPECT_EQ(texts[kResultText], "Total 3 pages.\r\n");
  EXPECT_EQ(texts[kCustomColor], "blue");
  EXPECT_EQ(texts[kFontSizePercent], "80");
}

TEST_F(SettingsCodecTest, LongTextsAreCutBetweenCharacters) {
  // The longest UTF-8 text a slot holds comes back whole after its mark.
  std::string longest;
  while (longest.size() + 3 <= 31999) longest += "\u65e5";
  longest += "a";
  ASSERT_EQ(longest.size(), 31999u);
  SetTextSlot(kHeaderText, longest.c_str());
  ASSERT_TRUE(WriteSettingsFile(path.c_str(), kLatin1));
  ResetStores();
  ASSERT_TRUE(ReadSettingsFile(path.c_str(), kLatin1));
  EXPECT_TRUE(std::string(TextSlots[kHeaderText]) == longest);

  // A code page line that grows past a slot in UTF-8 keeps whole characters,
  // and so does an overlong line after the mark.
  WriteFileBytes(path, "0\r\n3\r\n\r\n" + std::string(31999, '\xe9') + "\r\n\xEF\xBB\xBF" +
                           std::string(5, 'x') + longest + "\r\n\r\n");
  ASSERT_TRUE(ReadSettingsFile(path.c_str(), kLatin1));
  std::string grown = TextSlots[kResultText];
  // Each of the 31999 bytes 0xE9 becomes two UTF-8 bytes. 15999 characters make 31998 bytes, and a
  // 16000th would pass 31999, so the cut falls between characters.
  EXPECT_EQ(grown.size(), 31998u);
  EXPECT_EQ(grown.substr(grown.size() - 2), "\u00e9");
  std::string marked = TextSlots[kMarkdownPath];
  // After the mark, 5 x plus 10664 three-byte characters make 31997 bytes; one more character
  // would make 32000.
  EXPECT_EQ(marked.size(), 31997u);
  EXPECT_EQ(marked.substr(0, 8), "xxxxx\u65e5");
  EXPECT_EQ(marked.substr(marked.size() - 3), "\u65e5");
}

}  // namespace
