// How the numbered document reads to a Markdown renderer: the blank line
// after a number line, fenced code, a byte order mark, front matter, and a
// heading's closing marks and attribute block. Each case runs Execute, a
// second Execute (which must change nothing), Delete on Execute's output
// (which must give what Delete gives on the original) and check.
#include <string>

#include <gtest/gtest.h>

#include "test_files.h"
#include "number_lines.h"

namespace {

// The compact page-break spelling most cases use; the line after it starts a new page.
const std::string kBreak = "<div style=\"page-break-after:always\"></div>";
// The UTF-8 byte order mark, which cases expect to stay as the file's first bytes.
const std::string kBom = "\xEF\xBB\xBF";

// Expected number line for page of total, followed by eol; the CR LF case passes "\r\n" so the
// inserted line matches the document's own line ends.
std::string Line(int page, int total, const std::string& eol = "\n") {
  return ExpectedNumberLine(page, total) + eol;
}

// Expected heading annotation: a transparent span holding " ..." and the page number. Note(3) ends
// in " ...3</span>", and cases append it directly after a heading's text.
std::string Note(int page) {
  return " <span style=\"color: transparent;\"> ..." + std::to_string(page) + "</span>";
}

// Each test gets a fresh temp folder, and every job in it reads and writes the same doc.md.
class LayoutTest : public ::testing::Test {
 protected:
  // Overwrites doc.md with input, points the settings copy at it and runs job (Insert unless told
  // otherwise). This is how each run in the cases starts from known bytes.
  JobResult Execute(const std::string& input, JobSettings settings, Job job = Job::Insert) {
    settings.markdownPath = md;
    WriteFileBytes(md, input);
    return RunJobFull(job, settings);
  }
  // Reads back whatever the last job left in doc.md.
  std::string Output() const { return ReadFileBytes(md); }

  // folder is declared before md so it is constructed first; md's initializer calls folder.Path.
  // Members initialize in declaration order, so swapping these two lines would use an
  // unconstructed folder.
  TempFolder folder;
  std::string md = folder.Path("doc.md");
};

// total is the N expected in "Total N pages.". firstPage feeds numberFirstPage (1 adds a number
// line for page 1 at the top), and tocPages feeds tocPageCount.
struct Case {
  const char* name;
  std::string input;
  std::string output;
  int total;
  int firstPage;
  const char* tocPages;
};

// Two more break spellings: one with a space after the colon, and one that breaks before the div.
// With kBefore the break line itself belongs to the new page.
const std::string kSpaced = "<div style=\"page-break-after: always;\"></div>";
const std::string kBefore = "<div style=\"page-break-before: always\"></div>";

// A writer's own line that looks like a number line but for its numbers.
const std::string kOwnLine =
    "<div style=\"text-align: center\"><span style=\"font-size: 150%\">Book One</span></div>";

// Each case's expected output is what Insert writes with headings annotated.
TEST_F(LayoutTest, WhatExecuteWrites) {
  // A number line from an earlier run with stale numbers (page 7 of 9); Execute must drop it, and
  // the blank line after it, rather than keep or renumber it.
  const std::string old = Line(7, 9);
  // A fenced block holding a heading with a stale annotation, a break and [TOC]. fenceClean is the
  // same block with only the annotation removed: inside a fence the break makes no page and [TOC]
  // adds no pages.
  const std::string fence = "```sh\n# Set the colors." + Note(3) + "\n" + kBreak + "\n[TOC]\n```\n";
  const std::string fenceClean = "```sh\n# Set the colors.\n" + kBreak + "\n[TOC]\n```\n";
  // Worked case: "# A\n" + kBreak + "\n## B\n" becomes "# A" + Note(1), the break, a blank line,
  // Line(2, 2), another blank line and "## B" + Note(2). Total 2.
  const Case cases[] = {
      // The line after a number line is Markdown again only after a blank line.
      {"heading after a break", "# A\n" + kBreak + "\n## B\n",
       "# A" + Note(1) + "\n" + kBreak + "\n\n" + Line(2, 2) + "\n## B" + Note(2) + "\n", 2, 0, "1"},
      {"nothing follows: no blank line", kBreak + "\n\n", kBreak + "\n\n" + Line(2, 2), 2, 0, "1"},
      {"first page", "# A\n", Line(1, 1) + "\n# A" + Note(1) + "\n", 1, 1, "1"},
      {"first page, old line and its blank dropped", old + "\n# A\n", Line(1, 1) + "\n# A" + Note(1) + "\n",
       1, 1, "1"},
      {"old line and its blank dropped after a break", kBreak + "\n\n" + old + "\n\nx\n",
       kBreak + "\n\n" + Line(2, 2) + "\n\nx\n", 2, 0, "1"},
      {"a line of spaces after an old line stays", kBreak + "\n\n" + old + "  \nx\n",
       kBreak + "\n\n" + Line(2, 2) + "\n  \nx\n", 2, 0, "1"},
      {"a writer's own line after a break stays", kBreak + "\n\n" + kOwnLine + "\n\nx\n",
       kBreak + "\n\n" + Line(2, 2) + "\n" + kOwnLine + "\n\nx\n", 2, 0, "1"},
      {"a writer's own first line stays, first page on", kOwnLine + "\n\n# A\n",
       Line(1, 1) + "\n" + kOwnLine + "\n\n# A" + Note(1) + "\n", 1, 1, "1"},
      {"CR LF document", "a\r\n" + kBreak + "\r\nb\r\n",
       "a\r\n" + kBreak + "\r\n\r\n" + Line(2, 2, "\r\n") + "\r\nb\r\n", 2, 0, "1"},
      // Fenced code counts for nothing and gets nothing; an old annotation goes.
      {"fenced code", "x\n" + fence + kBreak + "\ny\n",
       "x\n" + fenceClean + kBreak + "\n\n" + Line(2, 2) + "\ny\n", 2, 0, "3"},
      {"tildes, longer closing fence, indented", "  ~~~~\n# a\n~~~\n ~~~~~ \t\n# b\n",
       "  ~~~~\n# a\n~~~\n ~~~~~ \t\n# b" + Note(1) + "\n", 1, 0, "1"},
      {"backticks in the info string open no fence", "``` a`b\n# h\n",
       "``` a`b\n# h" + Note(1) + "\n", 1, 0, "1"},
      {"four spaces open no fence", "    ```\n# h\n", "    ```\n# h" + Note(1) + "\n", 1, 0, "1"},
      {"a closing fence needs as many marks", "````\n```\n# h\n", "````\n```\n# h\n", 1, 0, "1"},
      {"unclosed fence runs to the end", "```\n" + kBreak + "\n# h\n", "```\n" + kBreak + "\n# h\n", 1, 0, "1"},
      {"fence right after a break", kBreak + "\n```\n" + kBreak + "\n```\n",
       kBreak + "\n\n" + Line(2, 2) + "\n```\n" + kBreak + "\n```\n", 2, 0, "1"},
      // A fence may open on a list item's marker line; it closes inside the
      // item, or ends at the first line indented less than the item's text.
      {"fence on a list item's line", "- ```sh\n  make\n  ```\n\n" + kBreak + "\n\n# Two\n",
       "- ```sh\n  make\n  ```\n\n" + kBreak + "\n\n" + Line(2, 2) + "\n# Two" + Note(2) + "\n", 2, 0, "1"},
      {"nested and ordered markers", "- 1. ```\n     # x\n     ```\n# H\n",
       "- 1. ```\n     # x\n     ```\n# H" + Note(1) + "\n", 1, 0, "1"},
      {"a closing fence up to three spaces past the item's text",
       "   + ```\n     # x\n        ```\n# H\n", "   + ```\n     # x\n        ```\n# H" + Note(1) + "\n",
       1, 0, "1"},
      {"four spaces past it close nothing", "- ```\n      ```\n  # x\n  ```\n# H\n",
       "- ```\n      ```\n  # x\n  ```\n# H" + Note(1) + "\n", 1, 0, "1"},
      {"a line left of the item's text ends it and is read", "- ```\n  # x\n# H\n",
       "- ```\n  # x\n# H" + Note(1) + "\n", 1, 0, "1"},
      {"and may open a fence of its own", "- ```\n  x\n```\n# H\n```\n", "- ```\n  x\n```\n# H\n```\n", 1,
       0, "1"},
      {"a page break left of it counts", "- ```\n  x\n" + kBreak + "\n# H\n",
       "- ```\n  x\n" + kBreak + "\n\n" + Line(2, 2) + "\n# H" + Note(2) + "\n", 2, 0, "1"},
      {"blank lines and a tab's columns stay in it", "- ```\n  a\n\n\t# b\n  ```\n# H\n",
       "- ```\n  a\n\n\t# b\n  ```\n# H" + Note(1) + "\n", 1, 0, "1"},
      {"other markers, tildes", "* ~~~\n  # y\n  ~~~\n10) ```\n    # z\n    ```\n# H\n",
       "* ~~~\n  # y\n  ~~~\n10) ```\n    # z\n    ```\n# H" + Note(1) + "\n", 1, 0, "1"},
      {"five spaces after a marker open no fence", "-     ```\n# H\n", "-     ```\n# H" + Note(1) + "\n", 1, 0,
       "1"},
      {"ten digits make no marker", "1234567890. ```\n# H\n", "1234567890. ```\n# H" + Note(1) + "\n", 1, 0,
       "1"},
      {"backticks in the info string after a marker", "- ``` a`b\n# H\n", "- ``` a`b\n# H" + Note(1) + "\n",
       1, 0, "1"},
      // A byte order mark stays first; the first line is read after it.
      {"mark, toc on the first line", kBom + "[TOC]\n" + kBreak + "\nx\n",
       kBom + "[TOC]\n" + kBreak + "\n\n" + Line(4, 4) + "\nx\n", 4, 0, "3"},
      {"mark, heading on the first line", kBom + "# T\n", kBom + "# T" + Note(1) + "\n", 1, 0, "1"},
      {"mark, first page", kBom + "# T\n", kBom + Line(1, 1) + "\n# T" + Note(1) + "\n", 1, 1, "1"},
      {"mark, old first line dropped", kBom + old + "\n# T\n", kBom + "# T" + Note(1) + "\n", 1, 0, "1"},
      {"mark, fence on the first line", kBom + "```\n# T\n```\n", kBom + "```\n# T\n```\n", 1, 0, "1"},
      {"mark alone", kBom, kBom, 1, 1, "1"},
      // Front matter is the document's metadata: copied, counted for nothing.
      {"front matter, first page", "---\ntitle: A\n# no heading" + Note(5) + "\n" + kBreak + "\n...\n# A\n",
       "---\ntitle: A\n# no heading" + Note(5) + "\n" + kBreak + "\n...\n" + Line(1, 1) + "\n# A" + Note(1) + "\n",
       1, 1, "1"},
      {"the first closing line ends it", "---\na\n---\n---\n# A\n",
       "---\na\n---\n" + Line(1, 1) + "\n---\n# A" + Note(1) + "\n", 1, 1, "1"},
      {"old number line after front matter dropped", "---\na\n---\n" + old + "\n# A\n",
       "---\na\n---\n# A" + Note(1) + "\n", 1, 0, "1"},
      {"closing line without line end", "---\na\n---", "---\na\n---\n" + Line(1, 1), 1, 1, "1"},
      {"unclosed: no front matter", "---\n" + kBreak + "\n# A\n",
       Line(1, 2) + "\n---\n" + kBreak + "\n\n" + Line(2, 2) + "\n# A" + Note(2) + "\n", 2, 1, "1"},
      {"only at the top", "x\n---\na\n---\n", "x\n---\na\n---\n", 1, 0, "1"},
      {"old first-page line above front matter goes", Line(1, 2) + "\n---\n# draft: true\n---\n# G\n",
       "---\n# draft: true\n---\n# G" + Note(1) + "\n", 1, 0, "1"},
      {"old first-page line above front matter moves below it", Line(1, 2) + "\n---\n```\n---\n# G\n",
       "---\n```\n---\n" + Line(1, 1) + "\n# G" + Note(1) + "\n", 1, 1, "1"},
      {"front matter after a mark", kBom + "---\na\n---\nx\n", kBom + "---\na\n---\n" + Line(1, 1) + "\nx\n",
       1, 1, "1"},
      // Below an old number line that starts the file, a mark becomes the
      // file's first bytes as that line goes: what follows it is read so.
      {"mark below an old first-page line, front matter", Line(1, 2) + "\n" + kBom + "---\n# d\n---\n# G\n",
       kBom + "---\n# d\n---\n# G" + Note(1) + "\n", 1, 0, "1"},
      {"mark below an old first-page line, first page on", Line(1, 2) + "\n" + kBom + "---\n# d\n---\n# G\n",
       kBom + "---\n# d\n---\n" + Line(1, 1) + "\n# G" + Note(1) + "\n", 1, 1, "1"},
      {"a second mark is text", kBom + Line(1, 2) + "\n" + kBom + "---\n# d\n---\n",
       kBom + kBom + "---\n# d" + Note(1) + "\n---\n", 1, 0, "1"},
      {"not exactly ---", "--- \na\n---\nx\n", Line(1, 1) + "\n--- \na\n---\nx\n", 1, 1, "1"},
      // The annotation goes before what renderers read at a heading's end.
      {"attribute block", "## Basics {#basics}\n", "## Basics" + Note(1) + " {#basics}\n", 1, 0, "1"},
      {"closing marks", "# Title #\n", "# Title" + Note(1) + " #\n", 1, 0, "1"},
      {"both", "## A ## {#a}\n", "## A" + Note(1) + " ## {#a}\n", 1, 0, "1"},
      {"only the last space moves", "## A   ##  {.x}  \n", "## A  " + Note(1) + " ##  {.x}  \n", 1, 0, "1"},
      {"tabs do not count", "# A\t#\n# B\t{#b}\n", "# A\t#" + Note(1) + "\n# B\t{#b}" + Note(1) + "\n", 1, 0, "1"},
      {"braces inside are no block", "# A {a{b}\n# C#\n", "# A {a{b}" + Note(1) + "\n# C#" + Note(1) + "\n",
       1, 0, "1"},
      {"heading of closing marks only", "# #\n", "#" + Note(1) + " #\n", 1, 0, "1"},
      {"what holds an annotation is no tail",
       "# A" + Note(1) + " { <span style=\"color: transparent;\">}\n", "# A" + Note(1) + "\n", 1, 0, "1"},
      {"a long heading's kept text takes the annotation before its marks",
       "# A ##" + Note(9) + std::string(300000, 'z') + "\n", "# A" + Note(1) + " ##\n", 1, 0, "1"},
      {"annotation written by earlier builds moves", "## Basics {#basics}" + Note(4) + "\n",
       "## Basics" + Note(1) + " {#basics}\n", 1, 0, "1"},
      // Breaks as writers spell them; the number line follows as after ours.
      {"a break spelled with a space", "a\n\n" + kSpaced + "\n\nb\n",
       "a\n\n" + kSpaced + "\n\n" + Line(2, 2) + "\nb\n", 2, 0, "1"},
      {"a break before a div: its own line starts the page", "a\n\n" + kBefore + "\n# B\n",
       "a\n\n" + kBefore + "\n\n" + Line(2, 2) + "\n# B" + Note(2) + "\n", 2, 0, "1"},
      {"a break before at the top breaks after the first page's line", kBefore + "\n\n# B\n",
       Line(1, 2) + "\n" + kBefore + "\n\n" + Line(2, 2) + "\n# B" + Note(2) + "\n", 2, 1, "1"},
      {"but makes no page with nothing printed before it", "\n<!-- a -->\n" + kBefore + "\n\n# B\n",
       "\n<!-- a -->\n" + kBefore + "\n\n# B" + Note(1) + "\n", 1, 0, "1"},
      {"[toc] in lower case", "[toc]\n" + kBreak + "\nx\n", "[toc]\n" + kBreak + "\n\n" + Line(4, 4) + "\nx\n",
       4, 0, "3"},
      {"[Toc]", "# A\n[Toc]\n" + kBreak + "\nx\n",
       "# A" + Note(1) + "\n[Toc]\n" + kBreak + "\n\n" + Line(4, 4) + "\nx\n", 4, 0, "3"},
      // HTML comments and raw HTML count for nothing and get nothing.
      {"a break commented out", "a\n<!--\n" + kBreak + "\n# Old\n-->\n# New\n",
       "a\n<!--\n" + kBreak + "\n# Old\n-->\n# New" + Note(1) + "\n", 1, 0, "1"},
      {"a comment on one line", "<!-- " + kBreak + " -->\n# H\n", "<!-- " + kBreak + " -->\n# H" + Note(1) + "\n",
       1, 0, "1"},
      {"a comment after three spaces", "   <!-- a\n" + kBreak + "\n-->\n# H\n",
       "   <!-- a\n" + kBreak + "\n-->\n# H" + Note(1) + "\n", 1, 0, "1"},
      {"four spaces open no comment", "    <!--\n" + kBreak + "\nx\n",
       "    <!--\n" + kBreak + "\n\n" + Line(2, 2) + "\nx\n", 2, 0, "1"},
      {"a command in <pre> is no heading", "<pre>\n# apt-get install foliostamp\n</PRE>\n# Use\n",
       "<pre>\n# apt-get install foliostamp\n</PRE>\n# Use" + Note(1) + "\n", 1, 0, "1"},
      {"any end tag ends it; the start line may hold it",
       "<Script type=\"x\">\n# a\n</style>\n<textarea># b</textarea>\n# c\n<pre\n# d\n",
       "<Script type=\"x\">\n# a\n</style>\n<textarea># b</textarea>\n# c" + Note(1) + "\n<pre\n# d\n", 1, 0, "1"},
      {"<prefix> opens nothing", "<prefix>\n# a\n", "<prefix>\n# a" + Note(1) + "\n", 1, 0, "1"},
      {"a fence inside a comment opens nothing", "<!--\n```\n-->\n# a\n",
       "<!--\n```\n-->\n# a" + Note(1) + "\n", 1, 0, "1"},
      {"a comment inside a fence opens nothing", "```\n<!--\n```\n# a\n",
       "```\n<!--\n```\n# a" + Note(1) + "\n", 1, 0, "1"},
  };
  // Every case goes through Insert, Check, a second Insert, then Remove on both input and output.
  for (const Case& c : cases) {
    JobSettings settings;
    // Turns on heading annotation, so expected outputs carry Note(page) after each counted
    // heading.
    settings.annotateHeadings = 1;
    settings.numberFirstPage = c.firstPage;
    // With [TOC] counted as tocPages pages, "mark, toc on the first line" jumps from page 1 to
    // page 4 after the break. Total 4, not 2.
    settings.tocPageCount = c.tocPages;
    JobResult first = Execute(c.input, settings);
    EXPECT_EQ(first.text, "Total " + std::to_string(c.total) + " pages.") << c.name;
    // The last page numbered must equal the page total, so no page is numbered past the count.
    EXPECT_EQ(first.lastPage, first.pageTotal) << c.name;
    EXPECT_EQ(Output(), c.output) << c.name;
    settings.markdownPath = md;
    // Check on the freshly written file must see nothing to change.
    EXPECT_FALSE(RunJobFull(Job::Check, settings).differs) << c.name;
    // Insert on its own output must be a fixed point: same bytes again.
    Execute(c.output, settings);
    EXPECT_EQ(Output(), c.output) << c.name << ": a second Execute changed it";

    // Remove on the original input gives the baseline for Remove on Insert's output.
    Execute(c.input, settings, Job::Remove);
    const std::string removedOriginal = Output();
    Execute(c.output, settings, Job::Remove);
    // One exception: for front matter closed by "---" with no line end, Insert adds "\n" before
    // its number line. Remove on the output keeps that "\n", which the original never had.
    EXPECT_EQ(Output(), removedOriginal + (c.name == std::string("closing line without line end") ? "\n" : ""))
        << c.name << ": Delete after Execute";
  }
}

// Delete takes out what Execute wrote, the blank line after a number line
// included, and keeps a heading's tail.
TEST_F(LayoutTest, WhatDeleteLeaves) {
  // Remove with default settings. In "only one blank line goes", kBreak + "\n\n" + Line(2, 2) +
  // "\n\nx\n" loses the number line and one blank line, leaving three line ends before x.
  const Case cases[] = {
      {"number lines and their blank lines", Line(1, 2) + "\n# A\n" + kBreak + "\n\n" + Line(2, 2) + "\nx\n",
       "# A\n" + kBreak + "\n\nx\n", 2, 0, "1"},
      {"an old line without a blank after it", kBreak + "\n\n" + Line(2, 2) + "x\n", kBreak + "\n\nx\n", 2, 0,
       "1"},
      {"a writer's own lines stay", kOwnLine + "\n\nx\n" + kBreak + "\n\n" + kOwnLine + "\n\ny\n",
       kOwnLine + "\n\nx\n" + kBreak + "\n\n" + kOwnLine + "\n\ny\n", 2, 0, "1"},
      {"only one blank line goes", kBreak + "\n\n" + Line(2, 2) + "\n\nx\n", kBreak + "\n\n\nx\n", 2, 0, "1"},
      {"tails stay", "## A" + Note(1) + " ## {#a}\n# B" + Note(1) + " trailing\n", "## A ## {#a}\n# B\n", 1, 0,
       "1"},
      {"annotations in code go, nothing else there", "```\n# x" + Note(1) + "\n" + Line(1, 1) + "```\n",
       "```\n# x\n" + Line(1, 1) + "```\n", 1, 0, "1"},
      // Only an annotation as earlier versions wrote it is ours; a broken
      // one is the writer's text.
      {"a malformed annotation in code stays",
       "x\n\n    # <span style=\"color: transparent;\">p ...0</s\n    # a" + Note(1) + " #\n",
       "x\n\n    # <span style=\"color: transparent;\">p ...0</s\n    # a #\n", 1, 0, "1"},
      {"front matter stays as it is", "---\n# x" + Note(1) + "\n---\n" + Line(1, 1) + "\n# A" + Note(1) + "\n",
       "---\n# x" + Note(1) + "\n---\n# A\n", 1, 0, "1"},
      {"a mark below the old first line leads the front matter",
       Line(1, 1) + "\n" + kBom + "---\n# x" + Note(1) + "\n---\n# A" + Note(1) + "\n",
       kBom + "---\n# x" + Note(1) + "\n---\n# A\n", 1, 0, "1"},
  };
  for (const Case& c : cases) {
    // Remove still reports the page total, counted from the breaks it finds.
    JobResult result = Execute(c.input, JobSettings{}, Job::Remove);
    EXPECT_EQ(result.text, "Total " + std::to_string(c.total) + " pages.") << c.name;
    EXPECT_EQ(Output(), c.output) << c.name;
  }
}

// Each spelling, on a line of its own between two pages, is a break or is
// not, as a browser prints it (verify_pdf_test counts Chromium's sheets for
// some of them); a line that mentions "page-break" and is not one is
// counted for the warning.
TEST_F(LayoutTest, PageBreakSpellings) {
  // breaks: whether the line makes a second page. warned: whether it counts as a near break, a
  // line that mentions page-break without being one.
  struct Spelling {
    const char* line;
    bool breaks;
    bool warned;
  };
  // A style attribute's last declaration decides (always then auto does not break), and both
  // before and after on one div does not break. Four leading spaces make indented code, and
  // backticks make inline code; neither breaks.
  const Spelling spellings[] = {
      {"<div style=\"page-break-after:always\"></div>", true, false},
      {"<div style=\"page-break-after:alwaysandmore", true, false},  // as ever: the rest does not matter
      {"<div style=\"page-break-after: always\"></div>", true, false},
      {"<div style=\"page-break-after : always ;\"></div>", true, false},
      {"<div style=\"page-break-after:\talways;\">Text</div>", true, false},
      {"<div style='page-break-after: always'></div>", true, false},
      {"<div style=page-break-after:always></div>", true, false},
      {"<div style=\"break-after: page\"></div>", true, false},
      {"<div style=\"page-break-before: always\"></div>", true, false},
      {"<div style=\"break-before:page;\"></div>", true, false},
      {"<DIV STYLE=\"Page-Break-After: ALWAYS !important\"></DIV>", true, false},
      {"   <div class=\"pb\" style=\"color: red; page-break-after: always\" id=x></div>", true, false},
      {"<div/style=\"break-after: page\">", true, false},
      {"<div style=\"page-break-after: auto\"></div>", false, true},
      {"<div style=\"page-break-after: avoid\"></div>", false, true},
      {"<div style=\"page-break-after: left\"></div>", false, true},
      {"<div style=\"break-after: always\"></div>", false, false},   // no browser takes it
      {"<div style=\"page-break-after: page\"></div>", false, true},
      {"<div style=\"page-break-after: always; break-after: auto\"></div>", false, true},  // the last decides
      {"<div style=\"page-break-after: always\" style=\"color: red\"></div>", true, false},
      {"<div title=\"x\" style=\"color: red\" data-x=\"page-break-after: always\"></div>", false, true},
      {"<div style=\"page-break-before: always; page-break-after: always\"></div>", false, true},
      {"<div style=\"page-break-after: always", false, true},  // the style goes on past the line
      {"<divx style=\"page-break-after: always\"></divx>", false, true},
      {"<p style=\"page-break-after: always\"></p>", false, true},
      {"<span style=\"page-break-after: always\"></span>", false, true},
      {"    <div style=\"page-break-after: always\"></div>", false, false},  // indented code
      {"Use `<div style=\"page-break-after: always\">` for a break.", false, false},
      {"Use ``page-break-after`` but not page-break-before.", false, true},
      {"An unclosed ` page-break", false, true},
      {"<!-- page-break -->", false, false},
  };
  for (const Spelling& s : spellings) {
    JobSettings settings;
    settings.numberFirstPage = 1;
    JobResult result = Execute("# A\n\n" + std::string(s.line) + "\n\nb\n", settings);
    EXPECT_EQ(result.pageTotal, s.breaks ? 2 : 1) << s.line;
    EXPECT_EQ(result.nearBreaks, s.warned ? 1 : 0) << s.line;
    EXPECT_EQ(result.firstNearBreak, s.warned ? 3 : 0) << s.line;
    // Page 2's number line appears exactly when the spelling breaks.
    EXPECT_EQ(Output().find(Line(2, 2)) != std::string::npos, s.breaks) << s.line;
  }
  // Counted in the document's own lines, front matter and a CR LF included,
  // and not in code.
  JobSettings settings;
  JobResult result = Execute("---\r\na: 1\r\n---\r\n```\r\npage-break\r\n```\r\n<pre>\r\n" + kSpaced +
                                 "\r\n</pre>\r\npage-break\r\n",
                             settings);
  EXPECT_EQ(result.pageTotal, 1);
  EXPECT_EQ(result.nearBreaks, 2);
  EXPECT_EQ(result.firstNearBreak, 8);
}

}  // namespace
