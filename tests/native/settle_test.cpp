// foliostamp-cli settle end to end: real exports through scripts/export.sh
// (pandoc and headless Chromium), exporters that swing, fail, hang or
// write nothing, and a book. Judged by what pdftotext reads on each sheet.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.h"
#include "tool_runner.h"
#include "verify_pdf_files.h"

namespace {

// Reads the tool's path from FOLIOSTAMP_CLI. When the variable is unset, the test fails here and
// an empty path is returned, so the caller still reaches its own checks.
std::string Tool() {
  const char* tool = getenv("FOLIOSTAMP_CLI");
  EXPECT_NE(tool, nullptr) << "FOLIOSTAMP_CLI names the tool";
  return tool != nullptr ? tool : "";
}

std::string ExportScript() { return std::string(FOLIOSTAMP_SOURCE_DIR) + "/scripts/export.sh"; }

// Wraps the text in single quotes and turns each quote inside it into '\'' (close, escaped quote,
// reopen), so the shell sees one word: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The PDF's sheets as pdftotext reads them, each line without white space.
std::vector<std::vector<std::string>> SheetLines(const std::string& pdf) {
  // The trailing "-" sends pdftotext's text to standard output, which is read here through the
  // pipe.
  std::string command = "pdftotext " + ShellQuoted(pdf) + " -";
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return {};
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, pipe)) > 0) text.append(block, got);
  // A nonzero status from pclose means pdftotext itself failed, so the sheets below would be
  // incomplete.
  EXPECT_EQ(pclose(pipe), 0) << command;
  // A form feed starts the next sheet, an LF ends a line, and spaces are dropped, so "2 / 4" on a
  // sheet reads "2/4".
  std::vector<std::vector<std::string>> sheets(1);
  std::string line;
  for (char c : text) {
    if (c == '\f') {
      sheets.push_back({});
    } else if (c == '\n') {
      sheets.back().push_back(line);
      line.clear();
    } else if (c != ' ') {
      line += c;
    }
  }
  if (sheets.back().empty()) sheets.pop_back();  // after the last sheet's form feed
  return sheets;
}

// Sheets are numbered from 1; a number outside the PDF returns false instead of indexing past the
// list.
bool SheetHas(const std::vector<std::vector<std::string>>& sheets, int sheet, const std::string& line) {
  if (sheet < 1 || sheet > static_cast<int>(sheets.size())) return false;
  for (const std::string& l : sheets[sheet - 1]) {
    if (l == line) return true;
  }
  return false;
}

// Every number line of the documents stands on the sheet it names, with the
// PDF's sheet count for its total, and every annotated heading on the
// sheet its annotation reads. Answers how many were looked at.
int ExpectNumbersOnTheirSheets(const std::vector<std::string>& documents, const std::string& pdf) {
  // numberLine takes the page and the total from a number line such as "> 2 / 4</span></div>";
  // heading takes the title and the page from a heading's transparent annotation.
  auto sheets = SheetLines(pdf);
  const std::regex numberLine(R"(> (\d+) / (\d+)</span></div>)");
  const std::regex heading(R"(^#+ (.*) <span style="color: transparent;"> \.\.\.(\d+)</span>)");
  int looked = 0;
  for (const std::string& document : documents) {
    std::string text = ReadFileBytes(document);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      start = end + 1;
      std::smatch m;
      if (std::regex_search(line, m, numberLine)) {
        looked += 1;
        // The total must equal the PDF's sheet count, and the sheet the number names must show
        // "N/M".
        EXPECT_EQ(std::stoi(m[2]), static_cast<int>(sheets.size())) << line;
        EXPECT_TRUE(SheetHas(sheets, std::stoi(m[1]), m[1].str() + "/" + m[2].str())) << line;
      } else if (std::regex_search(line, m, heading)) {
        looked += 1;
        // A heading is expected to print as its title, "..." and its page, with spaces removed.
        // For example, "Spilled part" annotated 3 gives "Spilledpart...3" on sheet 3.
        std::string printed = m[1].str() + "..." + m[2].str();
        printed.erase(std::remove(printed.begin(), printed.end(), ' '), printed.end());
        EXPECT_TRUE(SheetHas(sheets, std::stoi(m[2]), printed)) << line;
      }
    }
  }
  return looked;
}

const char kBreak[] = "<div style=\"page-break-after:always\"></div>";

// Each paragraph fills a line or two, so 20 of them push a page past one sheet.
std::string Paragraphs(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += "Paragraph " + std::to_string(i) +
            " of the long part. It is long enough to fill a line or two of the sheet, so that "
            "the page runs over.\n\n";
  }
  return text;
}

// spill.md of the test PDFs before it was numbered: page 2 runs over.
std::string SpillingText() {
  // Two page breaks make three pages, and the 20 paragraphs make page 2 run onto a second sheet,
  // so "Spilled part" is printed a sheet later than its page.
  return std::string("# Spill\n\nThe second page of this document runs over onto a second sheet.\n\n") +
         kBreak + "\n\nPage two begins here.\n\n## Long part\n\n" + Paragraphs(20) +
         "## Spilled part\n\nThis heading is printed on the third sheet.\n\n" + kBreak +
         "\n\nPage three.\n\n## Last part\n\nThe end.\n";
}

const std::vector<std::string> kNumbering = {"--no-settings", "--first-page", "--annotate-headings"};

class SettleTest : public ::testing::Test {
 protected:
  // Puts "settle" and kNumbering before the test's own arguments and runs the tool in the
  // fixture's folder.
  ToolOutcome Settle(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"settle"};
    all.insert(all.end(), kNumbering.begin(), kNumbering.end());
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunTool(Tool(), folder_.root(), all);
  }
  // Splits at LF, and a trailing LF starts no empty line, so the line count equals the number of
  // messages.
  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  TempFolder folder_;
};

// A real export: the first PDF shows page 2 running over, the renumbered
// document's export agrees, in a folder whose name needs quoting.
TEST_F(SettleTest, ARealExportEndsAgreeingWithTheBackupAsTheOriginal) {
  // The folder name holds an apostrophe and non-ASCII letters, so both this mkdir and the tool's
  // substitution of {md} and {pdf} must quote it.
  ASSERT_EQ(system(("mkdir -p " + ShellQuoted(folder_.Path("it's 書類"))).c_str()), 0);
  const std::string md = folder_.Path("it's 書類/my guide.md");
  const std::string original = SpillingText();
  WriteFileBytes(md, original);
  ToolOutcome run = Settle({"--export", ExportScript() + " {md} {pdf}", "it's 書類/my guide.md"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Four sheets: three pages, with page 2 taking two of them.
  EXPECT_EQ(run.out, "The page numbers agree with the PDF's 4 sheets after 2 exports.\n");
  std::vector<std::string> rounds = Lines(run.err);
  ASSERT_EQ(rounds.size(), 2u) << run.err;
  // rfind from position 0 matches only at the start, so this checks that the first round's line
  // begins with the expected text.
  EXPECT_EQ(rounds[0].rfind("export 1: page 2 runs over sheets 2-3; page 3 is on sheet 4 but reads 3", 0), 0u);
  EXPECT_EQ(rounds[0].substr(rounds[0].size() - 12), "; renumbered");
  EXPECT_EQ(rounds[1], "export 2: page 2 runs over sheets 2-3; the numbers agree");
  EXPECT_EQ(ExpectNumbersOnTheirSheets({md}, folder_.Path("it's 書類/my guide.pdf")), 7);
  // The backup holds the document as it was before the first export, and the undo below restores
  // it from there.
  EXPECT_TRUE(ReadFileBytes(folder_.Path("it's 書類/my guide.bak")) == original);

  // Undo after settle gives back the document as it was before it.
  ToolOutcome undo = RunTool(Tool(), folder_.root(), {"undo", "it's 書類/my guide.md"});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_TRUE(ReadFileBytes(md) == original);
}

// A book exported into one PDF, then checked as one by verify --continue.
TEST_F(SettleTest, ABookSettlesAgainstOnePdf) {
  // ch1 has two pages, its second running over; ch2 has two pages, so the book's PDF has five
  // sheets.
  WriteFileBytes(folder_.Path("ch1.md"), "# Book\n\nChapter one.\n\n" + std::string(kBreak) +
                                             "\n\n## Long part\n\n" + Paragraphs(20) +
                                             "## Spilled part\n\nText.\n");
  WriteFileBytes(folder_.Path("ch2.md"),
                 "# Chapter two\n\nText.\n\n" + std::string(kBreak) + "\n\n## End\n\nThe end.\n");
  // With --continue, the last argument is the book's PDF, and the two Markdown files are checked
  // against it as one book.
  ToolOutcome run = Settle({"--continue", "--export", ExportScript() + " {md} {pdf}", "ch1.md",
                            "ch2.md", "book.pdf"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "The page numbers agree with the PDF's 5 sheets after 2 exports.\n");
  EXPECT_EQ(ExpectNumbersOnTheirSheets({folder_.Path("ch1.md"), folder_.Path("ch2.md")},
                                       folder_.Path("book.pdf")),
            9);
  // verify reads the same PDF and must agree with what settle left behind.
  ToolOutcome verify =
      RunTool(Tool(), folder_.root(), {"verify", "--continue", "ch1.md", "ch2.md", "book.pdf"});
  EXPECT_EQ(verify.exitCode, 0) << verify.err;
  EXPECT_EQ(verify.out, "Page 2 runs over sheets 2-3.\nThe page numbers agree with the PDF's 5 sheets.\n");
}

// An exporter that hands out two layouts in turn: the second asks for the
// numbers execute wrote, so settle stops there, holding the first fix.
TEST_F(SettleTest, ALayoutThatSwingsStopsAtTheRepeat) {
  const std::string pdfs = TestPdfFolder();
  const std::string original = ReadFileBytes(pdfs + "/spill.md");
  WriteFileBytes(folder_.Path("spill.md"), original);
  WriteFileBytes(folder_.Path("a.pdf"), ReadFileBytes(pdfs + "/spill.pdf"));
  WriteFileBytes(folder_.Path("b.pdf"), ReadFileBytes(pdfs + "/swing.pdf"));
  // The script keeps its call count in "count": odd calls copy a.pdf and even calls copy b.pdf, so
  // exports alternate between two layouts.
  WriteFileBytes(folder_.Path("swing.sh"),
                 "n=$(cat count 2>/dev/null || echo 0); n=$((n + 1)); echo $n >count\n"
                 "if [ $((n % 2)) = 1 ]; then cp a.pdf \"$1\"; else cp b.pdf \"$1\"; fi\n");
  ToolOutcome run = Settle({"--export", "sh swing.sh {pdf}", "spill.md"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 5u) << run.err;
  EXPECT_EQ(lines[0].substr(lines[0].size() - 12), "; renumbered");
  EXPECT_EQ(lines[1],
            "export 2: page 3 is on sheet 3 but reads 4; the PDF has 3 sheets, the total says 4; "
            "heading \"Spilled part\" reads 3 but is printed on sheet 2; heading \"Last part\" reads 4 "
            "but is printed on sheet 3; not renumbered");
  EXPECT_EQ(lines[2],
            "Error: The layout swings between two states: export 2 asks for the numbers that "
            "execute wrote, so exporting again would not settle it.");
  EXPECT_EQ(lines[3],
            "Trading places: page 3 (sheet 4 or 3), heading \"Spilled part\" (sheet 3 or 2), "
            "heading \"Last part\" (sheet 4 or 3).");
  EXPECT_EQ(lines[4].rfind("Shorten the page before each of them", 0), 0u);
  // Exactly two exports ran; settle stopped instead of trying a third.
  EXPECT_EQ(ReadFileBytes(folder_.Path("count")), "2\n");
  // The document holds the numbers of the first fix, whole; the backup the original.
  EXPECT_TRUE(ReadFileBytes(folder_.Path("spill.md")) == ReadFileBytes(pdfs + "/spill-fixed.md"));
  EXPECT_TRUE(ReadFileBytes(folder_.Path("spill.bak")) == original);
}

// Exports that bring no new PDF stop with their cause; the document holds
// the numbers execute wrote and the backup the original.
TEST_F(SettleTest, AnExportThatFailsStopsWithItsCause) {
  const std::string pdfs = TestPdfFolder();
  const std::string original = ReadFileBytes(pdfs + "/spill.md");
  struct Case {
    const char* name;
    std::string command;
    std::vector<std::string> options;
    std::string err;  // the last line of standard error
  };
  // Each case fails at or before its first export. The document and the backup must then hold the
  // original bytes, and no case may leave ran.txt behind.
  const Case kCases[] = {
      {"a failing command", "echo cannot export >&2; exit 3", {},
       "Error: export 1: the export command failed with exit status 3."},
      {"a command that hangs", "(sleep 3; echo late >" + ShellQuoted(folder_.Path("late.txt")) + ") & wait",
       {"--export-timeout", "1"},
       "Error: export 1: the export command took longer than 1 second and was stopped."},
      {"no PDF written", "true", {}, "Error: export 1: the export command wrote no PDF: spill.pdf"},
      {"an old PDF left as it was", "true", {},
       "Error: export 1: the PDF is older than the export; the export command did not write it: "
       "spill.pdf"},
      {"no more exports allowed", "cp new.pdf spill.pdf", {"--max-exports", "1"},
       "Error: The numbers still disagree with the PDF after 1 export (--max-exports 1); the "
       "document holds the numbers of the last PDF."},
      {"a backup kept: nothing runs", "touch ran.txt", {"--keep-backup"},
       "spill.md: There is .bak file."},
      {"a PDF of another document", "cp other.pdf spill.pdf", {},
       "The PDF may be older than the document: export it again from the numbered document."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteFileBytes(folder.Path("spill.md"), original);
    WriteFileBytes(folder.Path("new.pdf"), ReadFileBytes(pdfs + "/spill.pdf"));
    WriteFileBytes(folder.Path("other.pdf"), ReadFileBytes(pdfs + "/fits.pdf"));
    // Writing a backup before the run makes settle refuse at once, so touch never runs.
    if (strcmp(c.name, "a backup kept: nothing runs") == 0) WriteFileBytes(folder.Path("spill.bak"), original);
    if (strcmp(c.name, "an old PDF left as it was") == 0) {
      WriteFileBytes(folder.Path("spill.pdf"), ReadFileBytes(pdfs + "/spill.pdf"));
      // Dating the PDF far in the past makes it older than the export, although the command leaves
      // it in place.
      ASSERT_EQ(system(("touch -d '2001-01-01' " + ShellQuoted(folder.Path("spill.pdf"))).c_str()), 0);
    }
    std::vector<std::string> arguments = {"settle"};
    arguments.insert(arguments.end(), kNumbering.begin(), kNumbering.end());
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"--export", c.command, "spill.md"});
    ToolOutcome run = RunTool(Tool(), folder.root(), arguments);
    // Every failure exits with status 1 and prints nothing on standard output; the last line of
    // standard error names the cause.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    std::vector<std::string> lines = Lines(run.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.err);
    EXPECT_TRUE(ReadFileBytes(folder.Path("spill.md")) == original);  // execute's numbers
    EXPECT_TRUE(ReadFileBytes(folder.Path("spill.bak")) == original);
    EXPECT_FALSE(FileExists(folder.Path("ran.txt")));
  }
  // The command and all it started were stopped at the timeout.
  sleep(3);
  // The three-second wait gives the hanging case's background child time to write late.txt in the
  // fixture's folder, so the file stays absent only if the timeout stopped the child as well as
  // the shell.
  EXPECT_FALSE(FileExists(folder_.Path("late.txt")));
}

// {md} and {pdf} reach the command as the paths, whatever they hold; what
// is wrong with the command line is said before anything is changed.
TEST_F(SettleTest, PathsAreQuotedAndUsageIsChecked) {
  // The name holds a quote, double quotes, $HOME and backticks, none of which the shell may expand
  // or split when the paths are substituted.
  const std::string md = "it's a \"draft\" $HOME `x` 書類.md";
  WriteFileBytes(folder_.Path(md.c_str()), "# Draft\n\nText.\n");
  // printf writes each argument on its own line to args.txt, and exit 4 then makes the run fail
  // with status 1.
  ToolOutcome run = Settle({"--export", "printf '%s\\n' {md} {pdf} >args.txt; exit 4", md});
  EXPECT_EQ(run.exitCode, 1);
  std::string pdf = "it's a \"draft\" $HOME `x` 書類.pdf";
  // The lines match byte for byte, so the paths reached printf whole; the PDF path is the
  // document's path with .pdf in place of .md.
  EXPECT_EQ(ReadFileBytes(folder_.Path("args.txt")), md + "\n" + pdf + "\n");

  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // Each usage error exits with status 2; a.md must stay unchanged and no a.bak may appear, which
  // shows the usage check runs before anything is written.
  const Case kCases[] = {
      {{"a.md"}, "foliostamp-cli: settle needs --export CMD (see foliostamp-cli --help)\n"},
      {{"--export", "true", "--continue", "a.md", "b.md"},
       "foliostamp-cli settle: give the book's PDF after its Markdown files (see foliostamp-cli "
       "settle --help)\n"},
      {{"--export", "true", "a.md", "b.md"},
       "foliostamp-cli settle: give one Markdown file and its PDF (a book with --continue) (see "
       "foliostamp-cli settle --help)\n"},
      {{"--export", "true", "--max-exports", "0", "a.md"},
       "foliostamp-cli: --max-exports takes a whole number from 1 to 100, not '0' (see "
       "foliostamp-cli --help)\n"},
      {{"--export", "true", "--export-timeout", "soon", "a.md"},
       "foliostamp-cli: --export-timeout takes a whole number from 1 to 86400, not 'soon' (see "
       "foliostamp-cli --help)\n"},
      {{"--export", "true", "a.md", "-o", "b.md"},
       "foliostamp-cli: --output is for execute and delete (see foliostamp-cli --help)\n"},
  };
  WriteFileBytes(folder_.Path("a.md"), "# A\n");
  for (const Case& c : kCases) {
    ToolOutcome usage = Settle(c.arguments);
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err, c.err);
    EXPECT_EQ(ReadFileBytes(folder_.Path("a.md")), "# A\n");
    EXPECT_FALSE(FileExists(folder_.Path("a.bak")));
  }
}

}  // namespace
