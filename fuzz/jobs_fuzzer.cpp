// libFuzzer target: runs every job on a document made from arbitrary bytes
// and arbitrary options, and judges what they write by properties that hold
// whatever the line rules say. This file is the script: it shapes the
// document, runs the jobs in order and calls the properties after each.
// The options are decoded in fuzz_options.cpp, the properties live in
// fuzz_properties.cpp, and the document walk they share in fuzz_lines.cpp.
// A broken rule prints what it saw and aborts, so libFuzzer keeps the input.
//
// Input layout: kOptionBytes bytes choose the options (see TakeOptions);
// option texts chosen as "raw" are taken from the bytes right after them;
// the rest is the document (at most kMaxDocument bytes are used). One option
// can stretch a line of the document past the reader's piece size, so that
// short inputs reach the long-line paths too.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "fuzz_lines.h"
#include "fuzz_options.h"
#include "fuzz_properties.h"
#include "fuzz_run.h"
#include "common/utf8.h"
#include "paging/jobs.h"

namespace {

const char kTooLongText[] = "Error: Header, colour or font size text is too long.\r\n";
const char kLineBreakText[] = "Error: Header, colour or font size text has a line break.\r\n";
const char kNotForDocumentText[] = "Error: The document is not UTF-8, so this ";
const char kTwoEncodingsText[] = "Error: The header, colour and font size texts are in two encodings";

// ---------------------------------------------------------------------------
// Shaping the document.

void SplitDocument(FuzzRun& run, size_t size) {
  LineCursor cursor = StartLines(run.document, size);
  Line line;
  run.documentLines = 0;
  while (NextLine(&cursor, &line))
    run.documentStarts[run.documentLines++] = static_cast<uint32_t>(line.offset);
  run.documentStarts[run.documentLines] = static_cast<uint32_t>(size);
}

// Lengthens one line of the document past the piece size, keeping its
// start (where the markers are) and its end.
size_t Stretch(FuzzRun& run, size_t size) {
  static const size_t kTargets[8] = {kPieceLimit - 1, kPieceLimit, kPieceLimit + 1, kPieceLimit + 2,
                                     2 * kPieceLimit - 1, 2 * kPieceLimit, 2 * kPieceLimit + 1,
                                     3 * kPieceLimit + 7};
  static const char kFillers[4] = {'x', ' ', '#', '\r'};
  SplitDocument(run, size);
  size_t lineStart = 0;
  size_t lineLength = 0;
  if (run.documentLines > 0) {
    size_t k = run.options.stretchLine % run.documentLines;
    lineStart = run.documentStarts[k];
    lineLength = run.documentStarts[k + 1] - run.documentStarts[k];
  }
  size_t target = kTargets[run.options.stretchShape & 7];
  if (lineLength >= target) return size;
  size_t fill = target - lineLength;
  size_t end = lineLength;
  while (end > 0 && (run.document[lineStart + end - 1] == '\r' || run.document[lineStart + end - 1] == '\n'))
    --end;
  size_t at;
  switch (run.options.stretchShape >> 5) {
    case 0: at = 0; break;
    case 1: at = 1; break;
    case 2: at = 2; break;
    case 3: at = 35; break;
    case 4: at = 36; break;
    case 5: at = end > 0 ? end - 1 : 0; break;
    default: at = end; break;
  }
  if (at > end) at = end;
  at += lineStart;
  memmove(run.document + at + fill, run.document + at, size - at);
  memset(run.document + at, kFillers[(run.options.stretchShape >> 3) & 3], fill);
  return size + fill;
}

// ---------------------------------------------------------------------------
// Books.

// Cuts the document into up to three files at line boundaries; offsets
// gets where each starts, and offsets[count] the document's size.
int SplitIntoChapters(FuzzRun& run, size_t size, size_t* offsets) {
  int count = 1;
  offsets[0] = 0;
  for (int k = 0; k < 2 && run.documentLines > 1; ++k) {
    size_t cut = run.documentStarts[1 + run.options.splits[k] % (run.documentLines - 1)];
    if (cut > offsets[count - 1]) offsets[count++] = cut;
  }
  offsets[count] = size;
  for (int k = 0; k < count; ++k)
    WriteFile(run.chapterPaths[k], run.document + offsets[k], offsets[k + 1] - offsets[k]);
  return count;
}

// What the files of one book job reported, in order.
struct BookReports {
  int count;
  JobReport report[3];
};

void TakeBookReport(void* context, const JobReport& report) {
  BookReports& book = *static_cast<BookReports*>(context);
  if (book.count < 3) book.report[book.count] = report;
  ++book.count;
}

// A book of one file is numbered as Execute numbers it. A book of several
// shows one total on every file, and in its number lines; its pages go on
// from file to file and end on the total; Delete takes out what it added.
void CheckBooks(FuzzRun& run, size_t size, const char* expected, size_t expectedSize) {
  const char* paths[3] = {run.chapterPaths[0], run.chapterPaths[1], run.chapterPaths[2]};
  for (int k = 0; k < 3; ++k) {
    unlink(run.chapterPaths[k]);
    unlink(run.chapterBackups[k]);
  }
  run.currentJob = "Book of one file";
  WriteFile(run.chapterPaths[0], run.document, size);
  BookReports book = {};
  NumberBook(run.options.input, paths, 1, false, TakeBookReport, &book);
  if (book.count != 1 || book.report[0].outcome != JobOutcome::Done)
    Violation(run, "a book of one file failed");
  size_t outSize = ReadWhole(run, run.chapterPaths[0], run.scratch, "the book's file is gone");
  CheckSame(run, "a book of one file differs from execute", expected, expectedSize, run.scratch, outSize);

  run.currentJob = "Book of several files";
  unlink(run.chapterBackups[0]);
  // A byte order mark makes only its own file UTF-8: cut into files, a
  // document that is UTF-8 by its mark alone has others that are not, and
  // they take other texts than the whole did.
  bool markOnly = size >= 3 && memcmp(run.document, "\xEF\xBB\xBF", 3) == 0 && !IsUtf8(run.document, size);
  if (markOnly) return;
  size_t offsets[4];
  int count = SplitIntoChapters(run, size, offsets);
  if (count < 2) return;
  book = {};
  NumberBook(run.options.input, paths, count, false, TakeBookReport, &book);
  if (book.count != count) Violation(run, "a book did not report every file");
  int32_t total = book.report[0].pageTotal;
  bool noNumberLines = CountNumberLines(run.document, size) == 0;
  int32_t shown = 1;
  int32_t reached = 1;
  for (int k = 0; k < count; ++k) {
    if (book.report[k].outcome != JobOutcome::Done) Violation(run, "a book's file failed");
    if (book.report[k].pageTotal != total) Violation(run, "the files of a book show different totals");
    if (book.report[k].lastPage < reached)
      Violation(run, "a book's pages went back from one file to the next");
    reached = book.report[k].lastPage;
    const char* in = run.document + offsets[k];
    size_t inSize = offsets[k + 1] - offsets[k];
    outSize = ReadWhole(run, run.chapterPaths[k], run.secondOutput, "a book's file is gone");
    bool top = k > 0 || run.options.input.numberFirstPage != 0;
    if (noNumberLines)
      CheckWrittenNumberLines(run, in, inSize, run.secondOutput, outSize, top, total, &shown);
    CheckCodeKept(run, in, inSize, run.secondOutput, outSize);
  }
  if (reached != total) Violation(run, "a book does not end on its total");
  for (int k = 0; k < count && run.options.input.noBackup != 0; ++k) {
    if (FileExists(run.chapterBackups[k])) Violation(run, "a book asked for no backups made one");
  }

  run.currentJob = "Delete after a book";
  JobInput input = run.options.input;
  input.keepExistingBackup = 0;
  for (int k = 0; k < count; ++k) {
    input.markdownPath = run.chapterPaths[k];
    RemovePageNumbers(input, TakeResult, &run);
    if (run.lastReport.outcome != JobOutcome::Done) Violation(run, "delete after a book failed");
    outSize = ReadWhole(run, run.chapterPaths[k], run.secondOutput, "a book's file is gone");
    if (CountOurs(run.secondOutput, outSize) >
        CountOurs(run.document + offsets[k], offsets[k + 1] - offsets[k])) {
      Violation(run, "delete after a book left number lines or annotations behind");
    }
  }
}

// The run's state: one for the whole run, far too big for a stack.
FuzzRun theRun;

void RemoveTheWorkDir() { RemoveWorkDir(theRun); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeWorkDir(theRun);
  atexit(RemoveTheWorkDir);
  PrepareOptionTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRun& run = theRun;
  TakeOptions(run.options, run.markdownPath, &data, &size);
  size_t documentSize = size < kMaxDocument ? size : kMaxDocument;
  memcpy(run.document, data, documentSize);
  if (run.options.stretch) documentSize = Stretch(run, documentSize);
  SplitDocument(run, documentSize);

  unlink(run.backupPath);
  unlink(run.outputPath);
  WriteFile(run.markdownPath, run.document, documentSize);
  run.resultText[0] = '\0';

  bool notForDocument = TextsNotForDocument(run, run.document, documentSize);
  bool refused = TextsHaveLineBreak(run) || HeadLength(run.options) > kHeadLimit || notForDocument;
  bool settles = ExpectedToSettle(run.document, documentSize);

  // Delete into another file: what Delete gives on the original.
  run.currentJob = "Delete to another file";
  RewriteToOutput(RewriteKind::Remove, run.options.input, run.outputPath, TakeResult, &run);
  CheckMarkdownEquals(run, run.document, documentSize, "delete to another file changed the source");
  if (FileExists(run.backupPath)) Violation(run, "delete to another file made a backup");
  CheckTotals(run);
  CheckPageTotal(run, run.document, documentSize);
  size_t removedOriginalSize =
      ReadWhole(run, run.outputPath, run.removedOriginal, "delete to another file wrote nothing");
  CheckCodeKept(run, run.document, documentSize, run.removedOriginal, removedOriginalSize);
  unlink(run.outputPath);

  // Execute into another file: the source stays as it is.
  run.currentJob = "Execute to another file";
  RewriteToOutput(RewriteKind::Insert, run.options.input, run.outputPath, TakeResult, &run);
  CheckMarkdownEquals(run, run.document, documentSize, "execute to another file changed the source");
  if (FileExists(run.backupPath)) Violation(run, "execute to another file made a backup");
  if ((run.lastReport.outcome == JobOutcome::Done) == refused)
    Violation(run, "execute to another file went wrong");
  if (!refused) CheckTotals(run);

  // Execute.
  run.currentJob = "Execute";
  InsertPageNumbers(run.options.input, TakeResult, &run);
  CheckNoStrayFiles(run);
  CheckUntouched(run, run.document, documentSize);
  const char* removeInput = run.document;
  size_t removeInputSize = documentSize;
  if (refused) {
    const char* expected = TextsHaveLineBreak(run)                 ? kLineBreakText
                           : HeadLength(run.options) > kHeadLimit ? kTooLongText
                                                              : kNotForDocumentText;
    bool named = expected == kNotForDocumentText
                     ? strncmp(run.resultText, kNotForDocumentText, sizeof kNotForDocumentText - 1) == 0 ||
                           strncmp(run.resultText, kTwoEncodingsText, sizeof kTwoEncodingsText - 1) == 0
                     : strcmp(run.resultText, expected) == 0;
    if (!named) Violation(run, "a text that cannot be written was not refused");
    if (run.lastReport.outcome != JobOutcome::Refused)
      Violation(run, "a refusal without the outcome Refused");
    if (FileExists(run.backupPath)) Violation(run, "a refused job made a backup");
    if (FileExists(run.outputPath)) Violation(run, "a refused job wrote another file");
  } else {
    removeInputSize = CheckRewrite(run, run.document, documentSize, run.insertOutput);
    removeInput = run.insertOutput;
    if (run.lastReport.utf8 != ExpectedUtf8(run.document, documentSize)) {
      Violation(run, "the counting pass judged the document's encoding wrongly");
    }
    if (CountNumberLines(run.document, documentSize) == 0) {
      int32_t shown = 1;
      CheckWrittenNumberLines(run, run.document, documentSize, run.insertOutput, removeInputSize,
                              run.options.input.numberFirstPage != 0, run.lastReport.pageTotal, &shown);
    }
    CheckCodeKept(run, run.document, documentSize, run.insertOutput, removeInputSize);
    size_t copySize = ReadWhole(run, run.outputPath, run.scratch, "execute to another file wrote nothing");
    CheckSame(run, "execute to another file differs from execute in place", run.insertOutput, removeInputSize,
              run.scratch, copySize);
    CheckBooks(run, documentSize, run.insertOutput, removeInputSize);

    // Undo gives back the original bytes; then the numbered text again.
    run.currentJob = "Undo after Execute";
    UndoFromBackup(run.options.input, TakeResult, &run);
    if (run.options.input.noBackup == 0) {
      CheckMarkdownEquals(run, run.document, documentSize,
                          "undo after execute did not give back the original");
      WriteFile(run.markdownPath, run.insertOutput, removeInputSize);
    } else {
      if (strcmp(run.resultText, "There is no .bak file.\n") != 0) Violation(run, "undo without a backup");
      CheckMarkdownEquals(run, run.insertOutput, removeInputSize,
                          "undo without a backup changed the document");
    }

    run.currentJob = "Check";
    CheckPageNumbers(run.options.input, TakeResult, &run);
    if (run.lastReport.outcome != JobOutcome::Done) Violation(run, "check failed");
    bool differs = run.lastReport.differs;
    CheckMarkdownEquals(run, run.insertOutput, removeInputSize, "check changed the document");

    for (int again = 1; again < run.options.executes; ++again) {
      run.currentJob = "Execute again";
      unlink(run.backupPath);
      char* into = removeInput == run.insertOutput ? run.secondOutput : run.insertOutput;
      InsertPageNumbers(run.options.input, TakeResult, &run);
      size_t againSize = CheckRewrite(run, removeInput, removeInputSize, into);
      bool changed = !SameBytes(into, againSize, removeInput, removeInputSize);
      if (again == 1 && changed != differs) Violation(run, "check and execute disagree");
      if (again == 1 && changed && settles) {
        CheckSame(run, "a second execute changed the document", removeInput, removeInputSize, into,
                  againSize);
      }
      removeInput = into;
      removeInputSize = againSize;
    }
  }

  // Delete, on what Execute left: first into another file, then in place.
  run.currentJob = "Delete to another file after Execute";
  unlink(run.outputPath);
  RewriteToOutput(RewriteKind::Remove, run.options.input, run.outputPath, TakeResult, &run);
  CheckTotals(run);
  size_t removedLastSize =
      ReadWhole(run, run.outputPath, run.removedLast, "delete to another file wrote nothing");
  if (!refused && settles) CheckDeleteAfterExecute(run, documentSize, removedOriginalSize, removedLastSize);

  run.currentJob = "Delete";
  bool hadBackup = FileExists(run.backupPath);
  size_t oldBackupSize = 0;
  if (hadBackup && !ReadFile(run, run.backupPath, run.removeOutput, &oldBackupSize))
    Violation(run, "the backup vanished");
  RemovePageNumbers(run.options.input, TakeResult, &run);
  CheckNoStrayFiles(run);
  CheckUntouched(run, removeInput, removeInputSize);
  if (run.options.input.keepExistingBackup != 0 && hadBackup) {
    if (strcmp(run.resultText, "There is .bak file.") != 0) Violation(run, "an existing backup was not kept");
    CheckBackupEquals(run, run.removeOutput, oldBackupSize);
  } else {
    char* into = removeInput == run.insertOutput ? run.secondOutput : run.insertOutput;
    size_t removedSize = CheckRewrite(run, removeInput, removeInputSize, into);
    CheckSame(run, "delete in place differs from delete to another file", run.removedLast, removedLastSize,
              into, removedSize);
    if (CountOurs(into, removedSize) > CountOurs(run.document, documentSize)) {
      Violation(run, "delete left more number lines or annotations than the original had");
    }
    CheckCodeKept(run, removeInput, removeInputSize, into, removedSize);
  }

  // Undo puts the backup back.
  run.currentJob = "Undo";
  size_t backupSize = 0;
  bool backup = ReadFile(run, run.backupPath, run.removeOutput, &backupSize);
  UndoFromBackup(run.options.input, TakeResult, &run);
  if (backup) {
    if (strcmp(run.resultText, "Done undo.") != 0) Violation(run, "undo failed");
    CheckMarkdownEquals(run, run.removeOutput, backupSize, "undo did not restore the backup");
  } else if (strcmp(run.resultText, "There is no .bak file.\n") != 0) {
    Violation(run, "undo without a backup");
  }
  return 0;
}

