// Front matter: a cover, a contents counted by "[TOC]" and a preface
// numbered i, ii, ... without a total; the body numbered from 1 with the
// body's own total, the skip list naming the body's numbers. Each worked
// example is written out by hand; on each, a second Execute changes
// nothing, Delete gives what it gives on the original and check finds
// nothing to do.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "number_lines.h"
#include "test_files.h"

namespace {

const std::string kBreak = "<div style=\"page-break-after:always\"></div>";

std::string Note(const std::string& page) {
  return " <span style=\"color: transparent;\"> ..." + page + "</span>";
}

// A cover, a two-page contents ("[TOC]" with --toc-pages 2), a preface and
// a body of three chapters.
const std::string kBook = "# Field Guide\n" + kBreak + "\n[TOC]\n" + kBreak + "\n# Preface\nWhy.\n" +
                          kBreak + "\n# One\n" + kBreak + "\n# Two\n" + kBreak + "\n# Three\n";

class FrontMatterTest : public ::testing::Test {
 protected:
  JobResult Run(Job job, const std::string& input, const JobSettings& settings) {
    JobSettings s = settings;
    s.markdownPath = md;
    WriteFileBytes(md, input);
    return RunJobFull(job, s);
  }
  std::string Output() const { return ReadFileBytes(md); }

  TempFolder folder;
  std::string md = folder.Path("guide.md");
};

struct Case {
  const char* name;
  int format;
  int firstPage;
  const char* front;
  const char* skip;
  std::string input;
  std::string output;
  const char* result;
};

TEST_F(FrontMatterTest, WorkedExamples) {
  auto front = [](int page, int format) { return ExpectedFrontLine(page, format != 0) + "\n\n"; };
  auto body = [](int page, int total, int format) {
    return ExpectedNumberLine(page, total, format != 0) + "\n\n";
  };
  std::vector<Case> cases;
  for (int format : {0, 1}) {
    // Pages 1-4 front matter (the contents are pages 2 and 3); the body's
    // number 1 is skipped, so its pages read 1, 3, 4 of 4.
    cases.push_back({"cover, contents, preface, body with a skip", format, 0, "4", "1", kBook,
                     "# Field Guide" + Note("i") + "\n" + kBreak + "\n\n" + front(2, format) + "[TOC]\n" +
                         kBreak + "\n\n" + front(4, format) + "# Preface" + Note("iv") + "\nWhy.\n" +
                         kBreak + "\n\n" + body(1, 4, format) + "# One" + Note("1") + "\n" + kBreak +
                         "\n\n" + body(3, 4, format) + "# Two" + Note("3") + "\n" + kBreak + "\n\n" +
                         body(4, 4, format) + "# Three" + Note("4") + "\n",
                     "Total 8 pages (front matter 4, body 4)."});
    // The cover numbered too: " i" at the top.
    cases.push_back({"first page numbered", format, 1, "2", "", "# Cover\n" + kBreak + "\n# Preface\n" + kBreak +
                         "\n# One\n",
                     front(1, format) + "# Cover" + Note("i") + "\n" + kBreak + "\n\n" + front(2, format) +
                         "# Preface" + Note("ii") + "\n" + kBreak + "\n\n" + body(1, 1, format) + "# One" +
                         Note("1") + "\n",
                     "Total 3 pages (front matter 2, body 1)."});
  }
  // All front matter: no body at all.
  cases.push_back({"shorter than the front matter", 0, 0, "5", "", "a\n" + kBreak + "\nb\n",
                   "a\n" + kBreak + "\n\n" + front(2, 0) + "b\n", "Total 2 pages (front matter 2, body 0)."});
  // A skip in the front matter's numbers is the body's.
  cases.push_back({"the skip list names the body's numbers", 0, 0, "1", "2", "a\n" + kBreak + "\nb\n" + kBreak +
                       "\nc\n" + kBreak + "\nd\n",
                   "a\n" + kBreak + "\n\n" + body(1, 4, 0) + "b\n" + kBreak + "\n\n" + body(2, 4, 0) + "c\n" +
                       kBreak + "\n\n" + body(4, 4, 0) + "d\n",
                   "Total 5 pages (front matter 1, body 4)."});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(c.format != 0 ? ", paren" : ", slash"));
    JobSettings s;
    s.formatChoice = c.format;
    s.numberFirstPage = c.firstPage;
    s.annotateHeadings = 1;
    s.tocPageCount = "2";
    s.frontPages = c.front;
    s.skipPages = c.skip;
    JobResult done = Run(Job::Insert, c.input, s);
    EXPECT_EQ(done.text, c.result);
    const std::string numbered = Output();
    EXPECT_EQ(numbered, c.output);
    // Execute after Execute changes nothing, and check agrees.
    EXPECT_FALSE(Run(Job::Check, numbered, s).differs);
    Run(Job::Insert, numbered, s);
    EXPECT_EQ(Output(), numbered) << "a second execute";
    // Delete after Execute gives what Delete gives on the original (the
    // blank line after each break stays), whatever front matter it is told of.
    Run(Job::Remove, c.input, s);
    const std::string removed = Output();
    for (const char* deleteFront : {c.front, "0"}) {
      JobSettings d = s;
      d.frontPages = deleteFront;
      Run(Job::Remove, numbered, d);
      EXPECT_EQ(Output(), removed) << "delete with front pages " << deleteFront;
    }
  }
}

// Front pages 0, empty or unreadable: every byte as without the option.
TEST_F(FrontMatterTest, NoFrontMatterNumbersAsBefore) {
  JobSettings plain;
  plain.annotateHeadings = 1;
  plain.frontPages = "0";
  Run(Job::Insert, kBook, plain);
  const std::string expected = Output();
  EXPECT_NE(expected.find(ExpectedNumberLine(2, 6)), std::string::npos);
  for (const char* front : {"", "-3", "abc"}) {
    JobSettings s = plain;
    s.frontPages = front;
    EXPECT_EQ(Run(Job::Insert, kBook, s).text, "Total 6 pages.") << front;
    EXPECT_EQ(Output(), expected) << front;
  }
}

// A new Execute with other front matter replaces every line of the old.
TEST_F(FrontMatterTest, ChangingTheFrontMatterRenumbers) {
  JobSettings four;
  four.annotateHeadings = 1;
  four.tocPageCount = "2";
  four.frontPages = "4";
  Run(Job::Insert, kBook, four);
  JobSettings none = four;
  none.frontPages = "0";
  std::string fromFour = (Run(Job::Insert, Output(), none), Output());
  Run(Job::Insert, kBook, none);
  EXPECT_EQ(fromFour, Output());
}

}  // namespace
