/*
 * Rewrites a Markdown file in place so that each recognised page-number line and annotated heading
 * shows the sheet the placement found for it. RewriteNumbersPass reads the file piece by piece,
 * and RewriteLine classifies each line with the same walk the scan used, so the job's numberLine
 * and heading counters step through the scan's entries in order. FixPartNumbers sets up the FixJob
 * these steps share, then hands the pass to RewriteInPlaceWith, which takes care of the backup and
 * the replacement. A count that runs past or falls short of the part's range marks the job
 * mismatched and fails the pass.
 */
#include "verify/fix_numbers.h"

#include <stdio.h>
#include <string.h>

#include "common/numbers.h"
#include "paging/in_place.h"
#include "paging/line_reader.h"
#include "paging/line_writer.h"
#include "paging/result_texts.h"
#include "verify/markdown_lines.h"

namespace {

void WriteNumberLine(FixJob& job, const LinePiece& line, const NumberLineParts& parts) {
  // Past the part's last scanned number line, the file holds more lines than were scanned, so this
  // line is copied unchanged and the pass will fail.
  if (job.numberLine >= job.part.numberTo) {
    job.mismatch = true;
    WriteBytes(job.writer, line.data, line.length);
    return;
  }
  char numbers[64];
  // Front matter by sheet (i, ii, ...); the body from 1 after the last
  // front sheet, its total the sheets after them.
  int32_t sheet = job.placement->numberSheets[job.numberLine];
  // Example: with 3 front sheets, a body line on sheet 5 of 20 shows 2 of 17, while a front line
  // on sheet 2 shows only 2, with no total.
  ShownNumbers shown = {sheet, 0, parts.paren, true};
  if (!parts.front) {
    shown = ShownNumbers{sheet - job.frontSheets, job.placement->sheetCount - job.frontSheets,
                         parts.paren, false};
  }
  FormatNumbers(shown, numbers, sizeof numbers);
  job.numberLine += 1;
  // Only the bytes from numbersStart to numbersEnd are replaced; the line's head and its tail,
  // line end included, are copied as they are.
  WriteBytes(job.writer, line.data, parts.numbersStart);
  WriteText(job.writer, numbers);
  WriteBytes(job.writer, line.data + parts.numbersEnd, line.length - parts.numbersEnd);
}

void WriteHeading(FixJob& job, const LinePiece& line, const HeadingParts& parts) {
  if (job.heading >= job.part.headingTo) {
    job.mismatch = true;
    WriteBytes(job.writer, line.data, line.length);
    return;
  }
  char page[16];
  int32_t sheet = job.placement->headingSheets[job.heading];
  // A heading that was not placed (sheet 0) is written as 0 in decimal; front sheets get a roman
  // numeral, and body sheets count from the first body sheet.
  size_t length = sheet < 1 ? FormatDecimal(sheet, page)
                  : sheet <= job.frontSheets ? FormatRoman(sheet, page)
                                             : FormatDecimal(sheet - job.frontSheets, page);
  job.heading += 1;
  WriteBytes(job.writer, line.data, parts.pageStart);
  WriteBytes(job.writer, page, length);
  WriteBytes(job.writer, line.data + parts.pageEnd, line.length - parts.pageEnd);
}

// One line of the document, recognised exactly as the scan recognised it,
// so the n-th number line here is the scan's n-th.
void RewriteLine(FixJob& job, MarkdownWalk* walk, const LinePiece& piece) {
  // The later pieces of a line longer than the reader's piece limit are copied without being
  // classified.
  if (!piece.startsLine) {
    WriteBytes(job.writer, piece.data, piece.length);
    return;
  }
  // The byte order mark goes to the output but is kept out of the walk and the parsers, as in the
  // scan.
  WriteBytes(job.writer, piece.data, ByteOrderMarkLength(piece));
  LinePiece line = AfterByteOrderMark(piece);
  NumberLineParts number;
  HeadingParts heading;
  LineKind kind = WalkLine(walk, line);
  if (kind == LineKind::Text && ParseNumberLine(line, &number)) {
    WriteNumberLine(job, line, number);
  } else if (kind == LineKind::Heading && ParseAnnotatedHeading(line, &heading)) {
    WriteHeading(job, line, heading);
  } else {
    WriteBytes(job.writer, line.data, line.length);
  }
}

// The pass the job steps run over the document.
bool RewriteNumbersPass(void* context, LineReader* reader, LineWriter* writer) {
  FixJob& job = *static_cast<FixJob*>(context);
  job.writer = writer;
  MarkdownWalk walk;
  StartWalk(&walk, job.part.frontMatter);
  LinePiece piece;
  ReadStatus status;
  while ((status = ReadPiece(reader, &piece)) == ReadStatus::Piece) RewriteLine(job, &walk, piece);
  // Entries the pass never reached also mean that the file changed since the scan.
  if (job.numberLine != job.part.numberTo || job.heading != job.part.headingTo) {
    job.mismatch = true;
  }
  // False here makes the in-place rewrite fail and leaves the file as it was.
  return status == ReadStatus::End && !writer->failed && !job.mismatch;
}

FixOutcome OutcomeOf(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::Done: return FixOutcome::Written;
    case JobOutcome::Refused: return FixOutcome::Refused;
    case JobOutcome::Failed: break;
  }
  // Any value outside the listed cases is treated as a failure.
  return FixOutcome::Failed;
}

}  // namespace

FixReport FixNumbers(const JobInput& input, const DocumentScan& scan, const Placement& placement,
                     FixJob* fix) {
  // The whole scan as one part: every number line and heading, with the scan's own front matter.
  ScanPart whole = {0, scan.numberLineCount, 0, scan.headingCount, scan.walk.frontMatter};
  return FixPartNumbers(input, scan, placement, whole, fix);
}

FixReport FixPartNumbers(const JobInput& input, const DocumentScan& scan,
                         const Placement& placement, const ScanPart& part, FixJob* fix) {
  FixJob& job = *fix;
  const char* markdownPath = input.markdownPath;
  job.scan = &scan;
  job.placement = &placement;
  job.part = part;
  job.writer = nullptr;
  // The counters start at the part's first entries, so they keep indexing the placement arrays by
  // the scan's numbering.
  job.numberLine = part.numberFrom;
  job.heading = part.headingFrom;
  job.frontSheets = FrontSheets(scan, placement);
  job.mismatch = false;
  // Only the backup choices play a part: the numbers come from the PDF.
  JobInput backupOnly = BareJobInput(markdownPath);
  backupOnly.keepExistingBackup = input.keepExistingBackup;
  backupOnly.noBackup = input.noBackup;
  // The result names the front matter and the body as Execute's does.
  char frontPages[16];
  // frontPages lives on this stack, so it only has to last through the RewriteInPlaceWith call
  // below.
  snprintf(frontPages, sizeof frontPages, "%d", job.frontSheets);
  backupOnly.frontPages = frontPages;
  InPlacePass pass = {RewriteNumbersPass, &job, placement.sheetCount};
  JobReport report = RewriteInPlaceWith(backupOnly, pass);
  // The document is not the one verify read: another program wrote it.
  if (report.outcome == JobOutcome::Failed && job.mismatch) {
    snprintf(job.resultText, sizeof job.resultText, kChanged, markdownPath);
  } else {
    snprintf(job.resultText, sizeof job.resultText, "%s", report.text);
  }
  return FixReport{OutcomeOf(report.outcome), job.resultText};
}
