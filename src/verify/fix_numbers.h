// verify --fix: rewrites the Markdown file so that its numbers agree with
// the PDF, through the numbering jobs' own steps: held against other jobs,
// backed up (refused by the setting that keeps an existing backup), checked
// for size and replaced safely.
#pragma once

#include <stdint.h>

#include "paging/jobs.h"
#include "paging/line_writer.h"
#include "verify/verify.h"

enum class FixOutcome {
  Written,  // the file holds the new numbers
  Refused,  // nothing was changed (a bad path, or the backup could not be made)
  Failed,   // the rewrite failed; the file was left as it was
};

// text is the result line(s), CR LF between lines, valid until the next
// call: "Total N pages." or an error text like those of the jobs.
struct FixReport {
  FixOutcome outcome;
  const char* text;
};

// One file of a book scanned as one document: its number lines and
// headings in the scan, and its own front matter.
struct ScanPart {
  int32_t numberFrom;
  int32_t numberTo;
  int32_t headingFrom;
  int32_t headingTo;
  FrontMatterSpan frontMatter;
};

// What a fix holds while it runs: where its pass is in the scan, and its
// result text.
struct FixJob {
  const DocumentScan* scan;
  const Placement* placement;
  ScanPart part;
  LineWriter* writer;
  int32_t numberLine;
  int32_t heading;
  int32_t frontSheets;  // the sheets of front matter before the body
  bool mismatch;        // the file holds other lines than were scanned
  char resultText[1024 + 2 * 1004];
};

// Copies input.markdownPath to its backup as the job's input asks (its
// keepExistingBackup and noBackup; the numbering options play no part),
// then writes its new text with each page-number line showing the sheet it
// is on and the sheet count, and each annotated heading the sheet found for
// it. Nothing else changes: no line is added or removed and every other
// byte stays. Every number line must have been found
// (placement.numberSheets[i] > 0). The report's text is in job's storage.
FixReport FixNumbers(const JobInput& input, const DocumentScan& scan, const Placement& placement,
                     FixJob* job);

// FixNumbers for the part of the scan that is input.markdownPath.
FixReport FixPartNumbers(const JobInput& input, const DocumentScan& scan,
                         const Placement& placement, const ScanPart& part, FixJob* job);
