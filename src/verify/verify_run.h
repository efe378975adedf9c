// One run of verify (or verify --fix) over a Markdown file and its PDF, with
// the program's fixed storage. The outcome is values; the command-line front
// end turns them into text.
#pragma once

#include <stdint.h>

#include "verify/fix_numbers.h"
#include "verify/pdf_text.h"
#include "verify/verify.h"

enum class VerifyStep {
  Compared,         // findings and outcome are set
  MarkdownProblem,  // scanStatus says what
  PdfProblem,       // pdfStatus says what
  FixRefused,       // --fix with number lines not in the PDF: nothing written
  FixDone,          // --fix ran: fix says how it ended
};

// shownNumbers and sheetNumbers stand for all the numbers the document
// shows and all that --fix would write (number lines and annotations), so
// that a caller running rounds can tell one set of numbers from another;
// they are equal when nothing would change.
struct VerifyRun {
  VerifyStep step;
  ScanStatus scanStatus;
  PdfStatus pdfStatus;
  VerifyOutcome outcome;
  const Finding* findings;
  int32_t findingCount;
  int32_t sheetCount;
  FixReport fix;
  int32_t problemFile;  // with MarkdownProblem: which of the files (from 0)
  uint64_t shownNumbers;
  uint64_t sheetNumbers;
};

// input.markdownPath against the PDF; --fix backs the document up as the
// input says (keepExistingBackup, noBackup).
void RunVerify(const JobInput& input, const char* pdfPath, bool fix, VerifyRun* run);

// A book: the files, in order, read as one document with a page break
// between each and the next (as `execute --continue` numbers them) against
// one PDF; --fix rewrites each file, with input's backup choices.
void RunVerifyBook(const JobInput& input, const char* const* paths, int32_t count,
                   const char* pdfPath, bool fix, VerifyRun* run);
