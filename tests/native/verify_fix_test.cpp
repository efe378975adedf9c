// verify --fix on real files: only the numbers change, with the backup made
// and used as the numbering jobs do.
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/store.h"
#include "files/file_ops.h"
#include "test_files.h"
#include "verify/fix_numbers.h"
#include "verify_lines.h"

namespace {

// Fixed stores shared by every Fix call: up to sixteen number lines, headings and sheets, with
// 4096 bytes each for keys and sheet text. starts has one entry more than the sixteen that
// StartSheets is given. Each call writes over what the previous call left.
NumberLineEntry numberLines[16];
HeadingEntry headings[16];
char keys[4096];
char sheetText[4096];
size_t starts[17];
int32_t numberSheets[16];
size_t numberEnds[16];
int32_t headingSheets[16];

// The backup choices a fix takes from its job's input.
struct BackupChoice {
  // These are copied field by field into JobInput. The default {0, 0} asks neither to keep an
  // existing backup nor to skip making one.
  int32_t keepExistingBackup;
  int32_t noBackup;
};

// Scans the file, places it on the sheets and fixes it.
FixReport Fix(const std::string& path, const std::vector<std::string>& sheetTexts,
              std::string contentAtFix = "", BackupChoice choice = {0, 0}) {
  // These are static, so the same scan buffers and fix job serve every call; StartScan begins a
  // new scan over them each time.
  static ScanBuffers buffers;
  static FixJob fix;
  DocumentScan scan;
  StartScan(&scan, &buffers, numberLines, 16, headings, 16, keys, sizeof keys);
  // A failed scan is reported, but the fix still runs, so the test also sees the outcome the fix
  // gives.
  EXPECT_EQ(ScanMarkdownFile(&scan, path.c_str()), ScanStatus::Ok);
  SheetSet sheets;
  StartSheets(&sheets, sheetText, sizeof sheetText, starts, 16);
  // Sheets are added in order, so sheetTexts[0] is sheet 1. An empty string gives a sheet with no
  // text, as in {"1 / 2", "", "2 / 2"}, where page 2's number is found on sheet 3.
  for (const std::string& text : sheetTexts) AddSheet(&sheets, text.data(), text.size());
  // The three output arrays come first; the counts and pointers after them start at zero and null.
  Placement placement = {numberSheets, numberEnds, headingSheets, 0, 0, nullptr, nullptr, nullptr};
  PlaceLines(scan, sheets, &placement);
  // This is written after the scan and placement but before the fix, so the bytes on disk no
  // longer match what was scanned, as when another program writes while the job runs. An empty
  // string leaves the file alone, so this cannot write an empty file.
  if (!contentAtFix.empty()) WriteFileBytes(path, contentAtFix);
  JobInput input = {};
  input.markdownPath = path.c_str();
  input.keepExistingBackup = choice.keepExistingBackup;
  input.noBackup = choice.noBackup;
  // The backup choices reach the fix only through input, never through Settings;
  // TheJobStepsRefuseAsForExecute relies on this.
  return FixNumbers(input, scan, placement, &fix);
}

// Every line is ended, the last one included: Join({"a", "b"}, "\n") gives "a\nb\n".
std::string Join(const std::vector<std::string>& lines, const char* eol) {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

// Three numbered pages printed on four sheets. Page 2 runs over onto sheet 3, which holds the
// annotation ...2 but no number line. The fix must therefore count 4 pages, keep page 2 and move
// the later heading and number up by one.
const std::vector<std::string> kSpilledSheets = {
    "Guide 1 / 3\nStart ...1", "( 2 / 3 )\nLong.", "Spilled part ...2", "3 / 3\nLast ...3"};
// The same document printed again after that fix: the sheets already read 4 / 4, ...3 and ...4, so
// the fix writes the same bytes.
const std::vector<std::string> kExportedAgain = {
    "Guide 1 / 4\nStart ...1", "( 2 / 4 )\nLong.", "Spilled part ...3", "4 / 4\nLast ...4"};

TEST(VerifyFix, ChangesOnlyTheNumbersAndKeepsEveryOtherByte) {
  TempFolder folder;
  std::string path = folder.Path("book.md");
  // CRLF line ends are used throughout, with one bare LF after "Long.", so the test checks that
  // each ending survives as written.
  std::string head = NumberLine("Guide", 1, 3) + "\r\n" + Heading("#", "Start", 1) + "\r\n" +
                     kVerifyBreak + "\r\n\r\n";
  std::string original = head + NumberLine("", 2, 3, true) + "\r\nLong.\n" +
                         Heading("##", "Spilled part", 2) + "\r\n" + kVerifyBreak + "\r\n\r\n" +
                         NumberLine("", 3, 3) + "\r\n" + Heading("##", "Last", 3);
  std::string expected = NumberLine("Guide", 1, 4) + "\r\n" + Heading("#", "Start", 1) + "\r\n" +
                         kVerifyBreak + "\r\n\r\n" + NumberLine("", 2, 4, true) + "\r\nLong.\n" +
                         Heading("##", "Spilled part", 3) + "\r\n" + kVerifyBreak + "\r\n\r\n" +
                         NumberLine("", 4, 4) + "\r\n" + Heading("##", "Last", 4);
  WriteFileBytes(path, original);
  FixReport report = Fix(path, kSpilledSheets);
  EXPECT_EQ(report.outcome, FixOutcome::Written);
  EXPECT_STREQ(report.text, "Total 4 pages.");
  EXPECT_EQ(ReadFileBytes(path), expected);
  // The backup holds the bytes from before the fix, under the document's name with .bak in place
  // of .md.
  EXPECT_EQ(ReadFileBytes(folder.Path("book.bak")), original);

  // Fixing again after the next export changes nothing.
  EXPECT_EQ(Fix(path, kExportedAgain).outcome, FixOutcome::Written);
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(VerifyFix, RefusesWhatTheJobsRefuse) {
  TempFolder folder;
  std::string text = Join({NumberLine("", 1, 1)}, "\n");
  std::string path = folder.Path("notes.txt");
  WriteFileBytes(path, text);
  FixReport report = Fix(path, {"1 / 1"});
  EXPECT_EQ(report.outcome, FixOutcome::Refused);
  // The refusal text ends in CRLF, and no notes.bak is made.
  EXPECT_STREQ(report.text, "Error: No .md file.\r\n");
  EXPECT_EQ(ReadFileBytes(path), text);
  EXPECT_FALSE(FileExists(folder.Path("notes.bak")));
}

TEST(VerifyFix, AFileThatChangedSinceItWasReadIsPutBack) {
  TempFolder folder;
  std::string path = folder.Path("book.md");
  WriteFileBytes(path, Join({NumberLine("", 1, 2), kVerifyBreak, "", NumberLine("", 2, 2)}, "\n"));
  // The file as another program leaves it, one line shorter than what Fix scanned.
  std::string changed = Join({NumberLine("", 1, 2), "one line fewer"}, "\n");
  FixReport report = Fix(path, {"1 / 2", "2 / 2"}, changed);
  EXPECT_EQ(report.outcome, FixOutcome::Failed);
  EXPECT_STREQ(report.text, ("Error: Another program changed the file while the job ran; it was left as that "
                              "program wrote it.\r\n" + path + "\r\n").c_str());
  EXPECT_EQ(ReadFileBytes(path), changed);
  // The backup holds the changed bytes rather than the scanned ones, so it comes from the file as
  // it stood when the fix ran.
  EXPECT_EQ(ReadFileBytes(folder.Path("book.bak")), changed);
}

// --fix runs through the numbering jobs' steps: the input's choice that
// keeps an existing backup refuses it (the live setting plays no part), and
// a document another job holds is busy.
TEST(VerifyFix, TheJobStepsRefuseAsForExecute) {
  TempFolder folder;
  std::string path = folder.Path("book.md");
  std::string text = Join({NumberLine("", 1, 2), kVerifyBreak, "", NumberLine("", 2, 2)}, "\n");
  WriteFileBytes(path, text);
  WriteFileBytes(folder.Path("book.bak"), "older");
  // Asking in the input to keep an existing backup, with book.bak already present, is refused.
  // This refusal's text has neither an Error prefix nor a line end.
  FixReport report = Fix(path, {"1 / 2", "", "2 / 2"}, "", BackupChoice{1, 0});
  EXPECT_EQ(report.outcome, FixOutcome::Refused);
  EXPECT_STREQ(report.text, "There is .bak file.");

  HeldFile held;
  // The file is held for the whole Fix call and let go before the checks, so the fix finds the
  // document busy.
  ASSERT_EQ(OpenHeldFile(path.c_str(), true, &held), FileProblem::None);
  report = Fix(path, {"1 / 2", "", "2 / 2"});
  LetGo(&held);
  EXPECT_EQ(report.outcome, FixOutcome::Refused);
  EXPECT_EQ(std::string(report.text), "Busy:" + path + "\r\n");
  EXPECT_EQ(ReadFileBytes(path), text);
  // Neither refusal touched the document or the existing backup.
  EXPECT_EQ(ReadFileBytes(folder.Path("book.bak")), "older");

  // Without them it goes ahead, whatever the window's setting says now.
  Settings[kKeepExistingBackup] = 1;
  report = Fix(path, {"1 / 3", "", "2 / 3", "3 / 3"});
  Settings[kKeepExistingBackup] = 0;
  EXPECT_EQ(report.outcome, FixOutcome::Written) << report.text;
  // The old backup is replaced by the document as it was before this fix.
  EXPECT_EQ(ReadFileBytes(folder.Path("book.bak")), text);

  // With no backup asked for, the one there stays as it was.
  WriteFileBytes(path, text);
  report = Fix(path, {"1 / 2", "", "", "2 / 2"}, "", BackupChoice{0, 1});
  EXPECT_EQ(report.outcome, FixOutcome::Written) << report.text;
  EXPECT_EQ(ReadFileBytes(folder.Path("book.bak")), text);
  // Page 2 is found on the fourth sheet, after two empty ones, so it reads 4 / 4 and the total
  // becomes 4.
  EXPECT_EQ(ReadFileBytes(path),
            Join({NumberLine("", 1, 4), kVerifyBreak, "", NumberLine("", 4, 4)}, "\n"));
}

#if !defined(_WIN32)
// --fix makes its backup as Execute does: a link planted at the backup's
// name is refused and the file it leads to is left alone.
TEST(VerifyFix, ALinkAsTheBackupIsRefused) {
  TempFolder folder;
  std::string path = folder.Path("book.md");
  std::string text = Join({NumberLine("", 1, 2), kVerifyBreak, "", NumberLine("", 2, 2)}, "\n");
  WriteFileBytes(path, text);
  WriteFileBytes(folder.Path("secret"), "the key");
  // The link's target is relative, so the link at book.bak leads to secret in the same folder.
  // ASSERT ends the test if the link cannot be made.
  ASSERT_EQ(symlink("secret", folder.Path("book.bak").c_str()), 0);
  FixReport report = Fix(path, {"1 / 3", "", "2 / 3", "3 / 3"});
  EXPECT_EQ(report.outcome, FixOutcome::Refused);
  EXPECT_EQ(std::string(report.text), "Error: A link stands where the job keeps a file of its own; it was not "
                                      "followed.\r\n" + folder.Path("book.bak") + "\r\n");
  // The link's target and the document both keep their bytes.
  EXPECT_EQ(ReadFileBytes(folder.Path("secret")), "the key");
  EXPECT_EQ(ReadFileBytes(path), text);
}
#endif

}  // namespace
