// Adding page numbers, against real files.
#include <string>

#include <gtest/gtest.h>

#include "files/file_ops.h"
#include "paging/line_rules.h"
#include "test_files.h"
#include "number_lines.h"

namespace {

// The page-break line; each one starts a new page, and Execute writes a number line after it.
const std::string kBreak = "<div style=\"page-break-after:always\"></div>";

// The expected number line followed by the given line end; ExpectedNumberLine supplies the text
// itself.
std::string NumberLine(int page, int total, const std::string& eol = "\n") {
  return ExpectedNumberLine(page, total) + eol;
}

// A number line with the blank line that follows it when more text does.
std::string Page(int page, int total, const std::string& eol = "\n") {
  // The number line plus the blank line written between it and the next text, both with the same
  // line end.
  return NumberLine(page, total, eol) + eol;
}

// The transparent span Execute appends to a heading; it names the page the heading stands on.
std::string Annotation(int page) {
  return " <span style=\"color: transparent;\"> ..." + std::to_string(page) + "</span>";
}

// Each test gets its own temporary folder holding doc.md and the backup doc.bak that Execute
// writes.
class InsertTest : public ::testing::Test {
 protected:
  // Writes input as the document, runs the job and checks the backup.
  std::string Run(const std::string& input, JobSettings settings = {}) {
    settings.markdownPath = md;
    WriteFileBytes(md, input);
    std::string result = RunJob(Job::Insert, settings);
    // The backup is checked only when the result starts with "Total ", that is, when the job ran;
    // refusals leave any old backup alone and are checked by their own tests.
    if (result.rfind("Total ", 0) == 0) {
      EXPECT_EQ(ReadFileBytes(bak), input) << "backup";
    }
    return result;
  }
  std::string Output() const { return ReadFileBytes(md); }

  TempFolder folder;
  std::string md = folder.Path("doc.md");
  std::string bak = folder.Path("doc.bak");
};

// Two breaks make three pages. One run annotates every heading, including those that stand right
// after a new number line. Running again on the settled text changes nothing. A text whose number
// lines are in place but whose following headings carry no annotation is also brought to the
// settled form in one run.
TEST_F(InsertTest, FirstWorkedExampleSettlesInOneRun) {
  const std::string input =
      "# Title\r\n[TOC]\r\n" + kBreak + "\r\n\r\n# Chapter 1\r\nText.\r\n## Section 1.1\r\n" +
      kBreak + "\r\n## Section 1.2\r\n";
  // What earlier builds wrote on the first run: the headings right after
  // the number lines were left for a second run to annotate.
  const std::string earlier =
      "# Title" + Annotation(1) + "\r\n[TOC]\r\n" + kBreak + "\r\n\r\n" + NumberLine(2, 3, "\r\n") +
      "# Chapter 1\r\nText.\r\n## Section 1.1" + Annotation(2) + "\r\n" + kBreak + "\r\n\r\n" +
      NumberLine(3, 3, "\r\n") + "## Section 1.2\r\n";
  const std::string settled =
      "# Title" + Annotation(1) + "\r\n[TOC]\r\n" + kBreak + "\r\n\r\n" + Page(2, 3, "\r\n") +
      "# Chapter 1" + Annotation(2) + "\r\nText.\r\n## Section 1.1" + Annotation(2) + "\r\n" +
      kBreak + "\r\n\r\n" + Page(3, 3, "\r\n") + "## Section 1.2" + Annotation(3) + "\r\n";
  // Pins the byte sizes of the input and of the unannotated form, so an edit to either literal
  // shows up here first.
  ASSERT_EQ(input.size(), 160u);
  ASSERT_EQ(earlier.size(), 444u);
  JobSettings settings;
  settings.annotateHeadings = 1;

  EXPECT_EQ(Run(input, settings), "Total 3 pages.");
  EXPECT_EQ(Output(), settled);
  EXPECT_EQ(Run(settled, settings), "Total 3 pages.");
  EXPECT_EQ(Output(), settled);
  EXPECT_EQ(Run(earlier, settings), "Total 3 pages.");
  EXPECT_EQ(Output(), settled);
}

// The first page is numbered, so the text opens with a number line. With a TOC page count of 2,
// the [TOC] on page 1 takes two numbers, so the page after the break is 3 of 3. A non-zero format
// gives the parenthesised form, and the header is followed by three &nbsp; before the number.
TEST_F(InsertTest, SecondWorkedExampleWithEveryOptionChanged) {
  JobSettings settings;
  settings.tocPageCount = "2";
  settings.numberFirstPage = 1;
  settings.positionChoice = 1;
  settings.colorChoice = 2;
  settings.headerText = "Guide";
  settings.formatChoice = 1;
  const std::string head =
      "<div style=\"text-align: center\"><span style=\"font-size: 80%; color:blue\">"
      "Guide&nbsp;&nbsp;&nbsp;";
  EXPECT_EQ(Run("# Guide\n[TOC]\n" + kBreak + "\nBody.\n", settings), "Total 3 pages.");
  EXPECT_EQ(Output(), head + " ( 1 / 3 )</span></div>\n\n# Guide\n[TOC]\n" + kBreak + "\n\n" + head +
                          " ( 3 / 3 )</span></div>\n\nBody.\n");
}

// A listed number n makes the page numbered n also use the next number, once for each mention.
// With "1,1,5", b becomes 4, c becomes 5 and d becomes 7. A number on or after the last page ("4",
// "9") changes nothing. "3,x,2" acts as "3,2", "3;2" acts as "3" alone, and "4294967299" does not
// wrap to 3. The skipped numbers also raise the total.
TEST_F(InsertTest, SkippedNumbersInBothPasses) {
  struct Case {
    const char* skip;
    int numbers[3];
    int total;
  };
  const Case cases[] = {
      {"", {2, 3, 4}, 4},     {"3", {2, 3, 5}, 5},       {"3,3", {2, 3, 6}, 6},
      {"3,4", {2, 3, 5}, 5},  {"1", {3, 4, 5}, 5},       {"9", {2, 3, 4}, 4},
      {"1,1,5", {4, 5, 7}, 7}, {"4", {2, 3, 4}, 4},
      {"3,x,2", {2, 4, 5}, 5}, {"3;2", {2, 3, 5}, 5},    {"4294967299", {2, 3, 4}, 4},
  };
  for (const Case& c : cases) {
    JobSettings settings;
    settings.skipPages = c.skip;
    std::string input = "a\n" + kBreak + "\nb\n" + kBreak + "\nc\n" + kBreak + "\nd\n";
    EXPECT_EQ(Run(input, settings), "Total " + std::to_string(c.total) + " pages.") << c.skip;
    std::string expected = "a\n";
    const char* texts[] = {"b\n", "c\n", "d\n"};
    for (int i = 0; i < 3; ++i) {
      expected += kBreak + "\n\n" + Page(c.numbers[i], c.total) + texts[i];
    }
    EXPECT_EQ(Output(), expected) << c.skip;
  }
}

// An empty file is one page and stays empty. A break on the last line counts a page but gets no
// number line, because nothing follows it. When a blank line or any partial line follows the last
// break, a line end is added where needed and the number line ends the file.
TEST_F(InsertTest, EdgeCases) {
  const std::string old = NumberLine(9, 9);
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    int total;
    int annotate;
    int firstPage;
    const char* tocPages;
  };
  // A [TOC] counts only at the very start of a line, in any case, and adds the TOC page count. A
  // break counts with up to three leading spaces. An old number line directly after a break, or
  // after one blank line, is replaced; after two blank lines it stays. An old number line on the
  // first line is dropped unless the first page is numbered. Headings need one to seven or more
  // '#' after at most three spaces, then a space; "#Title", a lone "#" and a tab-indented heading
  // are not annotated.
  const Case cases[] = {
      {"empty file", "", "", 1, 0, 0, "1"},
      {"empty file, first page on", "", "", 1, 0, 1, "1"},
      {"no breaks", "a\r\nb", "a\r\nb", 1, 0, 0, "1"},
      {"break on the last line", "x\n" + kBreak, "x\n" + kBreak, 2, 0, 0, "1"},
      {"break, empty line, end", kBreak + "\n\n", kBreak + "\n\n" + NumberLine(2, 2), 2, 0, 0, "1"},
      {"break, empty line without LF, end", kBreak + "\n\rabc", kBreak + "\n\rabc\n" + NumberLine(2, 2), 2, 0, 0, "1"},
      {"break, lone CR, end", kBreak + "\r\n\r", kBreak + "\r\n\r\r\n" + NumberLine(2, 2, "\r\n"), 2, 0, 0, "1"},
      {"two breaks in a row: a blank page numbered too", kBreak + "\n" + kBreak + "\ntext\n",
       kBreak + "\n\n" + Page(2, 3) + kBreak + "\n\n" + Page(3, 3) + "text\n", 3, 0, 0, "1"},
      {"two breaks and their old number lines", kBreak + "\n\n" + old + kBreak + "\n\n" + old + "text\n",
       kBreak + "\n\n" + Page(2, 3) + kBreak + "\n\n" + Page(3, 3) + "text\n", 3, 0, 0, "1"},
      {"toc right after a break counts", kBreak + "\n[TOC]\n" + kBreak + "\nx\n",
       kBreak + "\n\n" + Page(2, 5) + "[TOC]\n" + kBreak + "\n\n" + Page(5, 5) + "x\n", 5, 0,
       0, "3"},
      {"heading right after a break is annotated", kBreak + "\n# H\n",
       kBreak + "\n\n" + Page(2, 2) + "# H" + Annotation(2) + "\n", 2, 1, 0, "1"},
      {"toc counts several pages", "[TOC] contents\n" + kBreak + "\nx\n",
       "[TOC] contents\n" + kBreak + "\n\n" + Page(4, 4) + "x\n", 4, 0, 0, "3"},
      {"[TOC] only at the first byte, in any case", " [TOC]\n[toc]\n" + kBreak + "\nx\n",
       " [TOC]\n[toc]\n" + kBreak + "\n\n" + Page(4, 4) + "x\n", 4, 0, 0, "3"},
      {"a break after up to three spaces, not four", "   " + kBreak + "\nx\n\n    " + kBreak + "\n",
       "   " + kBreak + "\n\n" + Page(2, 2) + "x\n\n    " + kBreak + "\n", 2, 0, 0, "1"},
      {"semicolon variant of the break", "<div style=\"page-break-after:always;\"></div>\nx\n",
       "<div style=\"page-break-after:always;\"></div>\n\n" + Page(2, 2) + "x\n", 2, 0, 0, "1"},
      {"old line after a break is replaced", kBreak + "\n\n" + old + "# H\n",
       kBreak + "\n\n" + Page(2, 2) + "# H" + Annotation(2) + "\n", 2, 1, 0, "1"},
      {"old line directly after a break", kBreak + "\n" + old + "x\n",
       kBreak + "\n\n" + Page(2, 2) + "x\n", 2, 0, 0, "1"},
      {"old line after two empty lines stays", kBreak + "\n\n\n" + old,
       kBreak + "\n\n" + Page(2, 2) + "\n" + old, 2, 0, 0, "1"},
      {"old first line dropped", old + "x\n", "x\n", 1, 0, 0, "1"},
      {"old first line replaced with first page on", old + "x\n", Page(1, 1) + "x\n", 1, 0, 1, "1"},
      {"first line examined with first page on", "# T\n" + kBreak + "\nx\n",
       Page(1, 2) + "# T" + Annotation(1) + "\n" + kBreak + "\n\n" + Page(2, 2) + "x\n", 2, 1, 1,
       "1"},
      {"break on the first line with first page on", kBreak + "\nx\n",
       Page(1, 2) + kBreak + "\n\n" + Page(2, 2) + "x\n", 2, 0, 1, "1"},
      {"any non-zero first-page value is on", "x\n", Page(1, 1) + "x\n", 1, 0, 5, "1"},
      {"old annotation dropped when not annotating", "# A" + Annotation(4) + "\n", "# A\n", 1, 0, 0, "1"},
      {"old annotation replaced", "# A" + Annotation(4) + "\n", "# A" + Annotation(1) + "\n", 1, 1, 0, "1"},
      {"trailing spaces stay", "# A  \n", "# A  " + Annotation(1) + "\n", 1, 1, 0, "1"},
      {"cut before the first of two annotations", "# A" + Annotation(1) + "x" + Annotation(2) + "\n",
       "# A\n", 1, 0, 0, "1"},
      {"heading forms", "   ### Deep\n####### x\n#Title\n#\n\t# tab\n",
       "   ### Deep" + Annotation(1) + "\n####### x" + Annotation(1) + "\n#Title\n#\n\t# tab\n", 1, 1, 0, "1"},
      {"heading on the last line gets a line end", "a\r\n# End", "a\r\n# End" + Annotation(1) + "\r\n",
       1, 1, 0, "1"},
      {"added ends follow the first line, the heading keeps its own", "a\r\n# H\n" + kBreak + "\nx\n",
       "a\r\n# H\n" + kBreak + "\n\r\n" + Page(2, 2, "\r\n") + "x\n", 2, 0, 0, "1"},
  };
  // Each case starts from default settings and sets only annotation, first-page numbering and the
  // TOC page count.
  for (const Case& c : cases) {
    JobSettings settings;
    settings.annotateHeadings = c.annotate;
    settings.numberFirstPage = c.firstPage;
    settings.tocPageCount = c.tocPages;
    EXPECT_EQ(Run(c.input, settings), "Total " + std::to_string(c.total) + " pages.") << c.name;
    EXPECT_EQ(Output(), c.output) << c.name;
  }
}

// A line the job copies keeps its own bytes, its line end included, and so
// does a heading it annotates or cuts: only the lines it adds take the
// document's line end (that of its first line). A heading that ends the
// file without a line end gets the document's.
TEST_F(InsertTest, HeadingsKeepTheirOwnLineEnd) {
  // The piece length these cases use. longTail alone is that long, so a heading with an annotation
  // and this tail is longer than one piece.
  const size_t kPiece = 199999;
  const std::string longTail(kPiece, 't');
  struct Case {
    const char* name;
    std::string input;
    std::string output;  // annotating
    std::string plain;   // not annotating
  };
  const Case cases[] = {
      {"CR LF heading in an LF document", "# A\n## B\r\nmore\r\n",
       "# A" + Annotation(1) + "\n## B" + Annotation(1) + "\r\nmore\r\n", "# A\n## B\r\nmore\r\n"},
      {"LF heading in a CR LF document", "a\r\n# B\nc\r\n", "a\r\n# B" + Annotation(1) + "\nc\r\n",
       "a\r\n# B\nc\r\n"},
      {"last line ends with CR alone", "a\n# Title\r", "a\n# Title" + Annotation(1) + "\r",
       "a\n# Title\r"},
      {"last line without a line end", "a\r\n# End", "a\r\n# End" + Annotation(1) + "\r\n",
       "a\r\n# End\r\n"},
      {"old annotation replaced", "a\n# A" + Annotation(4) + "\r\n", "a\n# A" + Annotation(1) + "\r\n",
       "a\n# A\r\n"},
      {"old annotation before closing marks", "a\n# A" + Annotation(4) + " #\r\r\n",
       "a\n# A" + Annotation(1) + " #\r\r\n", "a\n# A #\r\r\n"},
      {"annotation with a tail longer than a piece", "a\n# A" + Annotation(4) + longTail + "\r\nb\n",
       "a\n# A" + Annotation(1) + "\r\nb\n", "a\n# A\r\nb\n"},
      {"long tail, CR alone at the end", "a\n# A" + Annotation(4) + longTail + "\r",
       "a\n# A" + Annotation(1) + "\r", "a\n# A\r"},
  };
  for (const Case& c : cases) {
    JobSettings settings;
    settings.annotateHeadings = 1;
    EXPECT_EQ(Run(c.input, settings), "Total 1 pages.") << c.name;
    // Compared with == inside EXPECT_TRUE so that a failure prints only the case name and the
    // first 200 bytes, not lines of several hundred kilobytes.
    EXPECT_TRUE(Output() == c.output) << c.name << ": " << Output().substr(0, 200);
    settings.annotateHeadings = 0;
    EXPECT_EQ(Run(c.input, settings), "Total 1 pages.") << c.name;
    EXPECT_TRUE(Output() == c.plain) << c.name << ": " << Output().substr(0, 200);
  }
}

// The line end used for added lines is the one that ends the first line. For "\r\r\n" that is CR
// LF, and the extra CR stays part of the line's text. The blank line after the break and the
// number line both take it.
TEST_F(InsertTest, LineEndingComesFromTheFirstLine) {
  struct Case {
    const char* first;
    const char* eol;
  };
  const Case cases[] = {
      {"# Title\r\n", "\r\n"}, {"# Title\n", "\n"}, {"\r\n", "\r\n"}, {"\n", "\n"}, {"\r\r\n", "\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string(c.first) + kBreak + "\nx"), "Total 2 pages.");
    EXPECT_EQ(Output(), std::string(c.first) + kBreak + "\n" + c.eol + Page(2, 2, c.eol) + "x")
        << c.first;
  }
  // A one-line file without a line end counts as LF.
  JobSettings settings;
  // With no line end anywhere, LF is used for the one the annotated heading needs.
  settings.annotateHeadings = 1;
  EXPECT_EQ(Run("# abc", settings), "Total 1 pages.");
  EXPECT_EQ(Output(), "# abc" + Annotation(1) + "\n");
}

// Position 0 gives right alignment and any other value centre. Colour 0 gives black, 1 gives gray,
// and any other value uses the custom text as it stands, even empty. Format 0 gives "n / m" and
// any other value the parenthesised form. Header and font size are inserted without escaping. One
// trailing '%' typed in the font size is dropped before '%' is added, so "80%%" stays "80%%" and
// "8%0" becomes "8%0%".
TEST_F(InsertTest, NumberLineFieldsFollowTheChoices) {
  struct Case {
    int position, color, format;
    const char* customColor;
    const char* fontSize;
    const char* header;
    const char* line;
  };
  const Case cases[] = {
      {0, 1, 0, "", "80", "", "<div style=\"text-align: right\"><span style=\"font-size: 80%; color:gray\"> 2 / 2</span></div>"},
      {7, 5, 3, "#f00", "1<b>", "H&", "<div style=\"text-align: center\"><span style=\"font-size: 1<b>%; color:#f00\">H&&nbsp;&nbsp;&nbsp; ( 2 / 2 )</span></div>"},
      {-1, -1, -1, "", "", "", "<div style=\"text-align: center\"><span style=\"font-size: %; color:\"> ( 2 / 2 )</span></div>"},
      // The '%' of the field's label, typed: one at the end is not doubled.
      {0, 0, 0, "", "80%", "", "<div style=\"text-align: right\"><span style=\"font-size: 80%; color:black\"> 2 / 2</span></div>"},
      {0, 0, 0, "", "80%%", "", "<div style=\"text-align: right\"><span style=\"font-size: 80%%; color:black\"> 2 / 2</span></div>"},
      {0, 0, 0, "", "%", "", "<div style=\"text-align: right\"><span style=\"font-size: %; color:black\"> 2 / 2</span></div>"},
      {0, 0, 0, "", "8%0", "", "<div style=\"text-align: right\"><span style=\"font-size: 8%0%; color:black\"> 2 / 2</span></div>"},
  };
  for (const Case& c : cases) {
    JobSettings settings;
    settings.positionChoice = c.position;
    settings.colorChoice = c.color;
    settings.formatChoice = c.format;
    settings.customColor = c.customColor;
    settings.fontSizePercent = c.fontSize;
    settings.headerText = c.header;
    EXPECT_EQ(Run(kBreak + "\nx\n", settings), "Total 2 pages.");
    EXPECT_EQ(Output(), kBreak + "\n\n" + c.line + "\n\nx\n") << c.line;
  }
}

// Whatever the choices, the number lines Execute writes are ours again: a
// second Execute replaces them (it does not add more) and Delete takes them
// out, so the rule that recognises them is checked against what the jobs
// write rather than against a second copy of the format.
TEST_F(InsertTest, EveryNumberLineWrittenIsRecognised) {
  // Headers that imitate parts of a number line, markup, quotes, entities and non-ASCII bytes;
  // each must still leave a line the parser recognises.
  const char* headers[] = {"", "Guide", "Vol 3", "Book 1 / 2", " ( 1 / 2 )", "-", "</span></div>",
                           "x\">y", "&nbsp;", "\xE6\x89\x8B\xE5\xBC\x95"};
  const char* fontSizes[] = {"80", "", "150\">", "1\"><span style=\""};
  struct Colour {
    int choice;
    const char* custom;
  };
  const Colour colours[] = {{0, ""}, {1, ""}, {2, "#f00"}, {2, "a\">b"}, {2, ""}};
  const std::string input = "[TOC]\n[TOC]\n[TOC]\n" + kBreak + "\n\n# A\n" + kBreak + "\n\nx\n";
  // Every text of each list is taken with every other choice changing
  // beside it.
  for (int round = 0; round < 20; ++round) {
    const Colour& colour = colours[round % 5];
    JobSettings settings;
    settings.headerText = headers[round % 10];
    settings.fontSizePercent = fontSizes[round % 4];
    settings.colorChoice = colour.choice;
    settings.customColor = colour.custom;
    settings.positionChoice = round % 2;
    settings.formatChoice = round / 2 % 2;
    settings.numberFirstPage = round / 4 % 2;
    // TOC lines of no pages take the numbers below zero.
    settings.tocPageCount = round % 3 == 0 ? "0" : "2";
    const std::string trace = "round " + std::to_string(round);
    const std::string result = Run(input, settings);
    ASSERT_EQ(result.rfind("Total ", 0), 0u) << trace << ": " << result;
    // substr(6) skips "Total "; the rest begins with the total.
    const int total = std::stoi(result.substr(6));
    const std::string once = Output();
    int numberLines = 0;
    // Splits the output after each LF, keeping the LF in the line. ParseNumberLine and
    // IsNumberLine must agree on every line, and each parsed line must carry the job's total and
    // format.
    for (size_t start = 0; start < once.size();) {
      size_t end = once.find('\n', start);
      end = end == std::string::npos ? once.size() : end + 1;
      LinePiece line = {once.data() + start, end - start, true, true, start};
      NumberLineParts parts;
      bool parsed = ParseNumberLine(line, &parts);
      EXPECT_EQ(IsNumberLine(line), parsed) << trace;
      if (parsed) {
        ++numberLines;
        EXPECT_EQ(parts.total, total) << trace;
        EXPECT_EQ(parts.paren, settings.formatChoice != 0) << trace;
      }
      start = end;
    }
    // Two breaks give two number lines, and first-page numbering adds one at the top.
    EXPECT_EQ(numberLines, 2 + settings.numberFirstPage) << trace << "\n" << once;
    // A second Execute must report the same total and leave the bytes as they are.
    EXPECT_EQ(Run(once, settings), result) << trace;
    EXPECT_EQ(Output(), once) << trace;
    // Run set the path only on its own copy of the settings, so it is set here before calling
    // RunJob directly, which keeps Run from rewriting the file first.
    settings.markdownPath = md;
    EXPECT_EQ(RunJob(Job::Remove, settings), result) << trace;
    EXPECT_EQ(Output(), input) << trace;
  }
}

// The head before the page number may take up to 1003 bytes: a header of 1003 - 66 - 7 - 18 = 912
// bytes is accepted, and one more byte is refused.
TEST_F(InsertTest, TooLongHeadIsRefusedBeforeAnythingIsTouched) {
  // Fixed texts take 66 bytes, "80" and "black" 7, the spaces after a header 18.
  JobSettings settings;
  settings.headerText = std::string(1003 - 66 - 7 - 18, 'h');
  EXPECT_EQ(Run(kBreak + "\nx\n", settings), "Total 2 pages.");
  EXPECT_EQ(Output().size(), kBreak.size() + 2 + 66 + 7 + 18 + settings.headerText.size() +
                                 std::string(" 2 / 2</span></div>\n\nx\n").size());

  // The refused run must leave both the document and the existing backup exactly as they were.
  settings.headerText += "h";
  const std::string input = kBreak + "\nx\n";
  WriteFileBytes(folder.Path("doc.bak"), "old backup");
  EXPECT_EQ(Run(input, settings), "Error: Header, colour or font size text is too long.\r\n");
  EXPECT_EQ(Output(), input);
  EXPECT_EQ(ReadFileBytes(bak), "old backup");

  JobSettings colour;
  colour.colorChoice = 2;
  // A custom colour counts toward the same limit when it is the chosen colour.
  colour.customColor = std::string(2000, 'c');
  EXPECT_EQ(Run(input, colour), "Error: Header, colour or font size text is too long.\r\n");
}

// A TOC page count of INT32_MAX gives a total of INT32_MAX, and the page after the break stays at
// INT32_MAX instead of wrapping. A count too large for 32 bits is read as INT32_MAX.
TEST_F(InsertTest, CountersSaturateInsteadOfOverflowing) {
  JobSettings settings;
  settings.tocPageCount = "2147483647";
  EXPECT_EQ(Run("[TOC]\n" + kBreak + "\nx\n", settings), "Total 2147483647 pages.");
  EXPECT_EQ(Output(), "[TOC]\n" + kBreak + "\n\n" + Page(2147483647, 2147483647) + "x\n");

  settings.tocPageCount = "99999999999999999999";
  EXPECT_EQ(Run("[TOC]\n[TOC]\n", settings), "Total 2147483647 pages.");

  // A number mentioned 200 times counts 127 times, not -56.
  settings.tocPageCount = "1";
  settings.skipPages.clear();
  for (int i = 0; i < 200; ++i) settings.skipPages += "1,";
  // 2 pages plus 127 skipped numbers after page 1: b is numbered 129, which is also the total.
  EXPECT_EQ(Run("a\n" + kBreak + "\nb\n", settings), "Total 129 pages.");
}

// A NUL inside a heading, after a break marker or inside a line that looks like a number line is
// treated like any other byte. The heading is annotated, the break still counts, and the
// look-alike line, which does not follow a break, stays as it is.
TEST_F(InsertTest, NulBytesAreOrdinaryBytes) {
  const std::string nul(1, '\0');
  JobSettings settings;
  settings.annotateHeadings = 1;
  const std::string input = "# A" + nul + "B\n" + kBreak + nul + "\n" + nul + "x\n" + "<div style=\"text-align:" +
                            nul + "</span></div>\n";
  EXPECT_EQ(Run(input, settings), "Total 2 pages.");
  EXPECT_EQ(Output(), "# A" + nul + "B" + Annotation(1) + "\n" + kBreak + nul + "\n\n" + Page(2, 2) +
                          nul + "x\n" + "<div style=\"text-align:" + nul + "</span></div>\n");
  // An old number line with a NUL inside is still one, after a break.
  const std::string old = "<div style=\"text-align: right\"><span style=\"font-size: 80%; color:black\">A" +
                          nul + "B&nbsp;&nbsp;&nbsp; 5 / 5</span></div>\n";
  // Only the header text of this old number line holds the NUL; standing right after a break, it
  // is replaced by the new number line.
  EXPECT_EQ(Run(kBreak + "\n\n" + old + "x\n"), "Total 2 pages.");
  EXPECT_EQ(Output(), kBreak + "\n\n" + Page(2, 2) + "x\n");
}

// Lines longer than a piece are still handled as one line each. The long break counts once and
// keeps its tail. A long heading drops its old annotation and gets none. A look-alike number line
// this long is never dropped. A break marker that starts after the first piece of a line does not
// count.
TEST_F(InsertTest, LongLinesAreOneLineEach) {
  const size_t kPiece = 199999;
  const std::string longText(300000, 'y');
  JobSettings settings;
  settings.annotateHeadings = 1;
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    int total;
  };
  const std::string longBreak = kBreak + longText + "\r\n";
  const std::string longHeading = "# " + longText + Annotation(7) + "\n";
  const std::string plainLongHeading = "# " + longText + "\r\n";
  const std::string longOld = "<div style=\"text-align:" + longText + "</span></div>\n";
  // kPiece bytes with its LF: an annotation would take it past a piece, so it gets none.
  const std::string fitting = "# " + std::string(kPiece - 3, 'h') + "\n";
  // kPiece - Annotation(1).size() - 1 bytes, so with its annotation the line is kPiece - 1 bytes
  // and is annotated.
  const std::string fittingWith =
      "# " + std::string(kPiece - 3 - Annotation(1).size() - 1, 'h') + "\n";
  const std::string markerInSecondPiece = std::string(kPiece, 'z') + kBreak + "\n";
  const Case cases[] = {
      {"long break counts once, its tail before the number line", "a\r\n" + longBreak + "x\r\n",
       "a\r\n" + longBreak + "\r\n" + Page(2, 2, "\r\n") + "x\r\n", 2},
      {"long heading loses its annotation and gets none", "a\n" + longHeading, "a\n# " + longText + "\n", 1},
      {"long heading without annotation stays as it is", "a\n" + plainLongHeading, "a\n" + plainLongHeading,
       1},
      {"annotation with a long tail: cut, and a new one fits", "# A" + Annotation(3) + longText + "\n",
       "# A" + Annotation(1) + "\n", 1},
      {"long old number line is never dropped", longOld + kBreak + "\n" + longOld,
       longOld + kBreak + "\n\n" + Page(2, 2) + longOld, 2},
      {"heading that fits only without an annotation gets none", fitting, fitting, 1},
      {"heading that fits with its annotation gets one", fittingWith,
       fittingWith.substr(0, fittingWith.size() - 1) + Annotation(1) + "\n", 1},
      {"marker inside a long line does not count", markerInSecondPiece, markerInSecondPiece, 1},
      {"line end taken from the end of a long first line", std::string(kPiece - 1, 'q') + "\r\n" + kBreak + "\nx",
       std::string(kPiece - 1, 'q') + "\r\n" + kBreak + "\n\r\n" + Page(2, 2, "\r\n") + "x", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.input, settings), "Total " + std::to_string(c.total) + " pages.") << c.name;
    EXPECT_TRUE(Output() == c.output) << c.name;
  }
}

}  // namespace

namespace {

// A line break in the header, the font size or the chosen custom colour is refused before anything
// is written. The document and the older backup stay as they were. A custom colour that is not
// chosen (choice 1 gives gray) is not checked.
TEST_F(InsertTest, LineBreakInANumberLineTextIsRefused) {
  struct Case {
    const char* name;
    std::string header, color, font;
    int colorChoice;
    bool refused;
  };
  const Case cases[] = {
      {"LF in the header", "X\nY", "blue", "80", 0, true},
      {"CR in the header", "X\rY", "blue", "80", 0, true},
      {"LF in the font size", "", "blue", "8\n0", 0, true},
      {"CR LF in the chosen colour", "", "red\r\n", "80", 2, true},
      {"line break in a colour that is not chosen", "", "red\n", "80", 1, false},
  };
  const std::string input = "a\n" + kBreak + "\nb\n";
  for (const Case& c : cases) {
    JobSettings settings;
    settings.markdownPath = md;
    settings.headerText = c.header;
    settings.customColor = c.color;
    settings.fontSizePercent = c.font;
    settings.colorChoice = c.colorChoice;
    WriteFileBytes(md, input);
    WriteFileBytes(bak, "older backup");
    JobResult result = RunJobFull(Job::Insert, settings);
    if (c.refused) {
      EXPECT_EQ(result.text, "Error: Header, colour or font size text has a line break.\r\n") << c.name;
      EXPECT_EQ(result.outcome, JobOutcome::Refused) << c.name;
      EXPECT_EQ(Output(), input) << c.name;
      EXPECT_EQ(ReadFileBytes(bak), "older backup") << c.name;
    } else {
      EXPECT_EQ(result.outcome, JobOutcome::Done) << c.name;
    }
  }
}

// The writing pass ends on the page the counting pass counted, whatever
// stands after a break or at the top, and a second run changes nothing.
TEST_F(InsertTest, OneRunSettlesAndTheLastPageIsTheTotal) {
  // The documents mix breaks in a row, several [TOC] lines, old number lines and headings after
  // breaks. The skip lists include repeats, spaces and a number past the end. In every
  // combination, the writing pass must end on the total the counting pass found, Check must find
  // nothing to do, and a second run must change nothing.
  const std::string old = NumberLine(7, 9);
  const std::string documents[] = {
      kBreak + "\n" + kBreak + "\n" + kBreak + "\n",
      "[TOC]\n" + kBreak + "\n[TOC]\n" + kBreak + "\n\n[TOC]\nx\n",
      kBreak + "\n\n" + old + kBreak + "\n" + old + "# H\n" + kBreak,
      "# A\n" + kBreak + "\n\n\n" + old + kBreak + "\n\n# B\n",
  };
  const char* skips[] = {"", "1", "2,2,5", "3, 4 4,9999"};
  for (const std::string& document : documents) {
    for (const char* skip : skips) {
      for (int firstPage = 0; firstPage < 2; ++firstPage) {
        JobSettings settings;
        settings.skipPages = skip;
        settings.tocPageCount = "3";
        settings.numberFirstPage = firstPage;
        settings.annotateHeadings = 1;
        settings.markdownPath = md;
        WriteFileBytes(md, document);
        JobResult first = RunJobFull(Job::Insert, settings);
        ASSERT_EQ(first.outcome, JobOutcome::Done);
        EXPECT_EQ(first.lastPage, first.pageTotal) << document << " skip " << skip;
        const std::string once = Output();
        EXPECT_EQ(RunJobFull(Job::Check, settings).differs, false) << document << " skip " << skip;
        EXPECT_EQ(RunJob(Job::Insert, settings), first.text);
        EXPECT_EQ(Output(), once) << document << " skip " << skip << " first page " << firstPage;
      }
    }
  }
}

// Check reports whether Execute would change the file, with the same result text, but writes
// neither the document nor a backup.
TEST_F(InsertTest, CheckComparesWithoutWriting) {
  JobSettings settings;
  settings.markdownPath = md;
  const std::string plain = "# T\n" + kBreak + "\nx\n";
  WriteFileBytes(md, plain);
  JobResult stale = RunJobFull(Job::Check, settings);
  EXPECT_EQ(stale.outcome, JobOutcome::Done);
  EXPECT_TRUE(stale.differs);
  EXPECT_EQ(stale.text, "Total 2 pages.");
  EXPECT_EQ(Output(), plain);
  EXPECT_FALSE(FileExists(bak));

  ASSERT_EQ(RunJob(Job::Insert, settings), "Total 2 pages.");
  // The backup Execute made is removed so the later FileExists check shows that Check writes none.
  RemoveFile(bak.c_str());
  EXPECT_FALSE(RunJobFull(Job::Check, settings).differs);
  settings.headerText = "Guide";
  EXPECT_TRUE(RunJobFull(Job::Check, settings).differs);
  // Execute would only add a line end at the very end: that differs too.
  settings.headerText.clear();
  // Annotation is off here, so Execute would only add the final line end.
  WriteFileBytes(md, "x\n# H");
  EXPECT_TRUE(RunJobFull(Job::Check, settings).differs);
  // As would taking bytes off the end.
  WriteFileBytes(md, "x\n# H" + Annotation(1) + "\n");
  EXPECT_TRUE(RunJobFull(Job::Check, settings).differs);
  EXPECT_FALSE(FileExists(bak));
  // A missing file is refused with its own text.
  settings.markdownPath = folder.Path("missing.md");
  JobResult missing = RunJobFull(Job::Check, settings);
  EXPECT_EQ(missing.outcome, JobOutcome::Refused);
  EXPECT_EQ(missing.text, "Error: The file does not exist.\r\n" + settings.markdownPath + "\r\n");
}

}  // namespace
