#include "verify/verify_run.h"

namespace {

// Room for long books: sheets' text in match form, and the Markdown's
// number lines, headings and their match forms.
constexpr int32_t kMaxSheets = 20000;
constexpr size_t kSheetTextSize = 48u << 20;
constexpr int32_t kMaxNumberLines = 20000;
constexpr int32_t kMaxHeadings = 50000;
constexpr size_t kKeyTextSize = 8u << 20;
constexpr int32_t kMaxFindings = 2 * kMaxNumberLines + 1 + kMaxHeadings;
constexpr int32_t kMaxBookFiles = 4096;
// Lines that may be number lines; more (tables of figures on every sheet)
// only make verify slower, since it then reads the sheets instead.
constexpr int32_t kMaxCandidateLines = 1 << 18;
constexpr uint32_t kCandidateBuckets = 1u << 19;

// Everything a verify run holds, in fixed storage: one run at a time, and
// RunVerify hands its parts to each step.
struct VerifyStorage {
  char sheetText[kSheetTextSize];
  size_t sheetStarts[kMaxSheets + 1];
  NumberLineEntry numberLines[kMaxNumberLines];
  HeadingEntry headings[kMaxHeadings];
  char keyText[kKeyTextSize];
  int32_t numberSheets[kMaxNumberLines];
  int32_t doubtSheets[kMaxNumberLines];
  size_t numberEnds[kMaxNumberLines];
  int32_t headingSheets[kMaxHeadings];
  Finding findings[kMaxFindings];
  CandidateLine candidateLines[kMaxCandidateLines];
  int32_t candidateBuckets[kCandidateBuckets];
  LineIndex lineIndex;
  SheetSet sheets;
  DocumentScan scan;
  ScanBuffers scanBuffers;
  FixJob fix;
  ScanPart parts[kMaxBookFiles];
};

VerifyStorage storage;

// The sheets as they are read, and whether any of them held text.
struct SheetReading {
  SheetSet* sheets;
  bool anyText;
};

bool IsBlank(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') return false;
  }
  return true;
}

// Blank sheets past the room are let through while none before held text,
// so that a PDF without any text is told as such however many sheets it
// has, not as one holding more text than verify holds.
bool TakeSheet(void* context, const char* text, size_t length) {
  SheetReading* reading = static_cast<SheetReading*>(context);
  bool blank = IsBlank(text, length);
  reading->anyText = reading->anyText || !blank;
  if (blank && !reading->anyText && reading->sheets->count >= reading->sheets->capacity) return true;
  return AddSheet(reading->sheets, text, length);
}

// FNV-1a over 32-bit values: one set of numbers told from another.
uint64_t Mix(uint64_t hash, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) {
    hash ^= (bits >> shift) & 0xFF;
    hash *= 1099511628211ull;
  }
  return hash;
}

constexpr uint64_t kHashStart = 14695981039346656037ull;

uint64_t ShownNumberHash(const DocumentScan& scan) {
  uint64_t hash = kHashStart;
  for (int32_t i = 0; i < scan.numberLineCount; ++i) {
    hash = Mix(Mix(hash, scan.numberLines[i].reads), scan.numberLines[i].total);
  }
  for (int32_t j = 0; j < scan.headingCount; ++j) hash = Mix(hash, scan.headings[j].reads);
  return hash;
}

uint64_t SheetNumberHash(const DocumentScan& scan, const Placement& placement) {
  uint64_t hash = kHashStart;
  for (int32_t i = 0; i < scan.numberLineCount; ++i) {
    hash = Mix(Mix(hash, placement.numberSheets[i]), placement.sheetCount);
  }
  for (int32_t j = 0; j < scan.headingCount; ++j) hash = Mix(hash, placement.headingSheets[j]);
  return hash;
}

// Each file as a part of one scan; a file after the first starts a page.
bool ScanBook(VerifyStorage& v, const char* const* paths, int32_t count, VerifyRun* run) {
  DocumentScan& scan = v.scan;
  StartScan(&scan, &v.scanBuffers, v.numberLines, kMaxNumberLines, v.headings, kMaxHeadings,
            v.keyText, kKeyTextSize);
  if (count > kMaxBookFiles) {
    run->scanStatus = ScanStatus::TooLarge;
    run->problemFile = 0;
    return false;
  }
  for (int32_t f = 0; f < count; ++f) {
    ScanPart& part = v.parts[f];
    if (f > 0) {
      scan.pageCount += 1;
      StartWalk(&scan.walk, FrontMatterSpan{0, 0});
    }
    part.numberFrom = scan.numberLineCount;
    part.headingFrom = scan.headingCount;
    run->scanStatus = ScanMarkdownFile(&scan, paths[f]);
    if (run->scanStatus != ScanStatus::Ok) {
      run->problemFile = f;
      return false;
    }
    part.numberTo = scan.numberLineCount;
    part.headingTo = scan.headingCount;
    part.frontMatter = scan.walk.frontMatter;
  }
  return true;
}

// Every file rewritten in turn; the first that is not stops the rest.
FixReport FixBook(VerifyStorage& v, const JobInput& input, const char* const* paths, int32_t count,
                  const Placement& placement) {
  FixReport report = {FixOutcome::Refused, ""};
  for (int32_t f = 0; f < count; ++f) {
    JobInput file = input;
    file.markdownPath = paths[f];
    report = FixPartNumbers(file, v.scan, placement, v.parts[f], &v.fix);
    if (report.outcome != FixOutcome::Written) break;
  }
  return report;
}

}  // namespace

void RunVerify(const JobInput& input, const char* pdfPath, bool fix, VerifyRun* run) {
  const char* paths[1] = {input.markdownPath};
  RunVerifyBook(input, paths, 1, pdfPath, fix, run);
}

void RunVerifyBook(const JobInput& input, const char* const* paths, int32_t count,
                   const char* pdfPath, bool fix, VerifyRun* run) {
  VerifyStorage& v = storage;
  DocumentScan& scan = v.scan;
  SheetSet& sheets = v.sheets;
  run->findings = v.findings;
  run->problemFile = 0;
  run->shownNumbers = 0;
  run->sheetNumbers = 0;
  run->findingCount = 0;
  run->sheetCount = 0;
  run->scanStatus = ScanStatus::Ok;
  run->pdfStatus = PdfStatus::Ok;
  run->outcome = VerifyOutcome::NoNumberLines;
  run->fix = FixReport{FixOutcome::Refused, ""};

  if (!ScanBook(v, paths, count, run)) {
    run->step = VerifyStep::MarkdownProblem;
    return;
  }
  if (scan.numberLineCount == 0) {
    run->step = VerifyStep::Compared;
    return;
  }
  StartSheets(&sheets, v.sheetText, kSheetTextSize, v.sheetStarts, kMaxSheets);
  SheetReading reading = {&sheets, false};
  run->pdfStatus = ReadPdfSheets(pdfPath, TakeSheet, &reading, &run->sheetCount);
  if (run->pdfStatus == PdfStatus::Ok && !reading.anyText) run->pdfStatus = PdfStatus::NoText;
  if (run->pdfStatus != PdfStatus::Ok) {
    run->step = VerifyStep::PdfProblem;
    return;
  }
  StartLineIndex(&v.lineIndex, v.candidateLines, kMaxCandidateLines, v.candidateBuckets,
                 kCandidateBuckets);
  Placement placement = {v.numberSheets, v.numberEnds, v.headingSheets, 0, 0,
                         v.doubtSheets,  nullptr,      &v.lineIndex};
  PlaceLines(scan, sheets, &placement);
  run->outcome = CollectFindings(scan, placement, v.findings, kMaxFindings, &run->findingCount);
  run->shownNumbers = ShownNumberHash(scan);
  run->sheetNumbers = SheetNumberHash(scan, placement);
  run->step = VerifyStep::Compared;
  if (!fix || run->outcome == VerifyOutcome::NoneFound || run->outcome == VerifyOutcome::NumbersHidden) return;
  if (placement.foundCount < scan.numberLineCount) {
    run->step = VerifyStep::FixRefused;
    return;
  }
  run->fix = FixBook(v, input, paths, count, placement);
  run->step = VerifyStep::FixDone;
}
