// The fuzz target's properties: what every job must leave, judged whatever
// the line rules say. See fuzz_properties.h.
#include "fuzz_properties.h"

#include <stdio.h>
#include <string.h>

#include "fuzz_lines.h"
#include "paging/line_rules.h"

namespace {

// True when the line holds a CR that is no part of a CR LF: a line end of
// the old CR style.
bool HasLoneCr(const Line& line) {
  for (size_t k = 0; k < line.length; ++k) {
    if (line.data[k] == '\r' && (k + 1 == line.length || line.data[k + 1] != '\n')) return true;
  }
  return false;
}

}  // namespace

// Documents on which a second Execute must change nothing, and on which
// Delete after Execute must give what Delete gives: one line-ending style
// throughout (all CR LF, or all LF, and no CR on its own), and number lines
// only where the jobs put them: the first line examined (after a byte
// order mark and front matter), or right after a page break or its blank
// line.
bool ExpectedToSettle(const char* data, size_t size) {
  bool sawCrLf = false;
  bool sawLf = false;
  // The top is the first line, or the line after front matter (an old
  // number line above front matter is dropped too).
  uint64_t top = FrontMatterOf(data, size).end;
  DocumentWalk walk = StartDocumentWalk(data, size);
  LineKind before[2] = {LineKind::Text, LineKind::Text};
  bool blankBefore = false;
  Line line;
  LineKind kind;
  while (NextKind(&walk, &line, &kind)) {
    if (HasLoneCr(line)) return false;
    if (line.data[line.length - 1] == '\n') {
      bool cr = line.length >= 2 && line.data[line.length - 2] == '\r';
      sawCrLf = sawCrLf || cr;
      sawLf = sawLf || !cr;
    }
    LinePiece piece = FirstPiece(line);
    if (kind == LineKind::Text && IsNumberLine(piece)) {
      bool atTop = line.offset == 0 || line.offset == top;
      bool afterBreak = before[0] == LineKind::PageBreak || (blankBefore && before[1] == LineKind::PageBreak);
      if (!atTop && !afterBreak) return false;
    }
    before[1] = before[0];
    before[0] = kind;
    blankBefore = IsBlankLine(piece);
  }
  return !(sawCrLf && sawLf);
}

// ---------------------------------------------------------------------------
// Options the jobs refuse, and the encoding they see.

namespace {

// A plain decoder: every character read whole and judged by its value.
bool ReferenceIsUtf8(const char* data, size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  size_t k = 0;
  while (k < size) {
    unsigned c = p[k];
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || k + length > size) return false;
    uint32_t value = length == 1 ? c : c & (0x7F >> length);
    for (size_t m = 1; m < length; ++m) {
      if ((p[k + m] & 0xC0) != 0x80) return false;
      value = (value << 6) | (p[k + m] & 0x3F);
    }
    static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    k += length;
  }
  return true;
}

bool HasLineBreak(const char* text) { return strpbrk(text, "\r\n") != nullptr; }

// Here, outside Windows, a UTF-8 text beyond plain ASCII cannot go into a
// document that is not UTF-8; bytes that are not UTF-8 go in as they are.
bool NotForDocument(const char* text) {
  size_t length = strlen(text);
  bool ascii = true;
  for (size_t i = 0; i < length; ++i) ascii = ascii && static_cast<unsigned char>(text[i]) < 0x80;
  return !ascii && ReferenceIsUtf8(text, length);
}

}  // namespace

bool ExpectedUtf8(const char* data, size_t size) {
  return (size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0) || ReferenceIsUtf8(data, size);
}

// The texts a number line shows may not hold a line break.
bool TextsHaveLineBreak(FuzzRun& run) {
  bool custom = run.options.input.colorChoice != 0 && run.options.input.colorChoice != 1;
  return HasLineBreak(run.options.header) || HasLineBreak(run.options.font) ||
         (custom && HasLineBreak(run.options.color));
}

bool TextsNotForDocument(FuzzRun& run, const char* data, size_t size) {
  bool custom = run.options.input.colorChoice != 0 && run.options.input.colorChoice != 1;
  const char* used[3] = {run.options.header, run.options.font, run.options.color};
  bool utf8 = false;
  bool other = false;
  for (int i = 0; i < (custom ? 3 : 2); ++i) {
    size_t length = strlen(used[i]);
    bool ascii = true;
    for (size_t k = 0; k < length; ++k) ascii = ascii && static_cast<unsigned char>(used[i][k]) < 0x80;
    if (ascii) continue;
    if (ReferenceIsUtf8(used[i], length)) utf8 = true; else other = true;
  }
  if (utf8 && other) return true;  // texts of two encodings fit no document
  return !ExpectedUtf8(data, size) &&
         (NotForDocument(run.options.header) || NotForDocument(run.options.font) ||
          (custom && NotForDocument(run.options.color)));
}

// ---------------------------------------------------------------------------
// What the jobs leave.

// The bytes of a file, or a violation when it is gone.
size_t ReadWhole(FuzzRun& run, const char* path, char* buffer, const char* what) {
  size_t size = 0;
  if (!ReadFile(run, path, buffer, &size)) Violation(run, what);
  return size;
}

bool SameBytes(const char* a, size_t aSize, const char* b, size_t bSize) {
  return aSize == bSize && memcmp(a, b, aSize) == 0;
}

void CheckSame(FuzzRun& run, const char* what, const char* expected, size_t expectedSize, const char* found,
               size_t foundSize) {
  if (!SameBytes(expected, expectedSize, found, foundSize)) {
    DifferenceViolation(run, what, expected, expectedSize, found, foundSize);
  }
}

void CheckMarkdownEquals(FuzzRun& run, const char* data, size_t size, const char* what) {
  size_t markdownSize = ReadWhole(run, run.markdownPath, run.scratch, "the document is gone");
  CheckSame(run, what, data, size, run.scratch, markdownSize);
}

void CheckBackupEquals(FuzzRun& run, const char* data, size_t size) {
  size_t backupSize = ReadWhole(run, run.backupPath, run.scratch, "no backup after the job");
  CheckSame(run, "the backup differs from the job's input", data, size, run.scratch, backupSize);
}

// What a refused or failed job must leave: the document as it was.
void CheckUntouched(FuzzRun& run, const char* data, size_t size) {
  if (run.lastReport.outcome == JobOutcome::Done) return;
  CheckMarkdownEquals(run, data, size, "a job that reported an error changed the document");
}

// A rewriting job that did its work counted one total, wrote up to it and
// reported it.
void CheckTotals(FuzzRun& run) {
  if (run.lastReport.outcome != JobOutcome::Done) Violation(run, "a rewriting job did not do its work");
  if (run.lastReport.pageTotal < 1) Violation(run, "a page total below 1");
  if (run.lastReport.lastPage != run.lastReport.pageTotal) {
    Violation(run, "the writing pass did not end on the page the counting pass counted");
  }
  char expected[96];
  int32_t total = run.lastReport.pageTotal;
  int32_t front = total < run.options.frontPages ? total : run.options.frontPages;
  if (front == 0) {
    snprintf(expected, sizeof expected, "Total %d pages.", total);
  } else {
    snprintf(expected, sizeof expected, "Total %d pages (front matter %d, body %d).", total, front,
             total - front);
  }
  if (strcmp(run.resultText, expected) != 0) Violation(run, "the job did not report its page total");
}

// The total counts the document's page breaks and [TOC] lines as the
// options say: a break steps to the next page, leaving out as many numbers
// as the skip list names the page it ends (by the body's numbers: front
// matter skips nothing), and a [TOC] line stands for tocPages pages. The
// figures saturate at the largest page number.
void CheckPageTotal(FuzzRun& run, const char* in, size_t inSize) {
  const int64_t kLargest = 2147483647;
  int64_t page = 1;
  DocumentWalk walk = StartDocumentWalk(in, inSize);
  // Checked after Delete, which reads the top as printed: a number line may
  // stand there, so a break before the first div counts.
  walk.walk.printed = true;
  Line line;
  LineKind kind;
  while (NextKind(&walk, &line, &kind)) {
    if (kind == LineKind::PageBreak) {
      int64_t body = page - run.options.frontPages;
      if (body >= 0 && body < 10000) page += run.options.skipCounts[body];
      page += 1;
    } else if (kind == LineKind::Toc) {
      page += int64_t{run.options.tocPages} - 1;
    }
    if (page > kLargest) page = kLargest;
  }
  if (run.lastReport.pageTotal != page) {
    fprintf(stderr, "\n== total %d, the page breaks, [TOC] lines and skip list make %lld\n",
            run.lastReport.pageTotal, static_cast<long long>(page));
    Violation(run, "the total is not what the page breaks, [TOC] lines and skip list make");
  }
}

// A rewriting job in place that did its work: its totals, its backup (or
// none, when asked for none), and its output, left in outBytes; returns
// the output's size.
size_t CheckRewrite(FuzzRun& run, const char* inBytes, size_t inSize, char* outBytes) {
  CheckTotals(run);
  if (run.options.input.noBackup == 0) {
    CheckBackupEquals(run, inBytes, inSize);
  } else if (FileExists(run.backupPath)) {
    Violation(run, "a job asked for no backup made one");
  }
  return ReadWhole(run, run.markdownPath, outBytes, "the document is gone");
}

// The number lines Execute writes into a document that had none: one at
// the top when asked (unless the document is empty or nothing but a byte
// order mark) and one after every page break that is not the document's
// last line; each shows the total in the chosen format, and the pages they
// show go up from *shown, where the last one is left.
void CheckWrittenNumberLines(FuzzRun& run, const char* in, size_t inSize, const char* out, size_t outSize,
                             bool top, int32_t total, int32_t* shown) {
  bool bare = inSize == 0 || (inSize == 3 && memcmp(in, "\xEF\xBB\xBF", 3) == 0);
  size_t expected = top && !bare ? 1 : 0;
  DocumentWalk walk = StartDocumentWalk(in, inSize);
  walk.walk.printed = top;  // the top number line prints before a break-before line
  Line line;
  LineKind kind;
  while (NextKind(&walk, &line, &kind)) {
    if (kind == LineKind::PageBreak && !IsLastLine(walk.cursor)) ++expected;
  }
  size_t written = 0;
  LineCursor cursor = StartLines(out, outSize);
  while (NextLine(&cursor, &line)) {
    if (!IsNumberLine(line)) continue;
    ++written;
    NumberLineParts parts;
    if (!ParseNumberLine(FirstPiece(line), &parts)) {
      LineViolation(run, "a number line that does not parse", line.data, line.length);
    }
    // Front matter shows its page alone; the body its number and total
    // after the front matter.
    int32_t front = run.options.frontPages;
    if (parts.front ? parts.reads > front : parts.reads < 1) {
      LineViolation(run, "a number line of the front matter in the body's form, or the other way",
                    line.data, line.length);
    }
    int32_t page = parts.front ? parts.reads : parts.reads + front;
    if (!parts.front && parts.total != total - front) {
      LineViolation(run, "a number line shows another total", line.data, line.length);
    }
    if (parts.paren != (run.options.input.formatChoice != 0)) {
      LineViolation(run, "a number line in the other format", line.data, line.length);
    }
    if (page < *shown || page > total) {
      LineViolation(run, "a number line's page is out of order or past the total", line.data, line.length);
    }
    *shown = page;
  }
  if (written != expected) {
    fprintf(stderr, "\n== %zu number lines written, %zu expected\n", written, expected);
    Violation(run, "not one number line at the top and after every page break");
  }
}

namespace {

// Four spaces, any more, and heading marks alone ("    #"): the line an
// annotated code line becomes once its annotation goes. It is still code,
// though the walk, which looks out for lines that might be headings, no
// longer calls it so.
bool IsIndentedBareMarks(const Line& line) {
  size_t length = line.length;
  while (length > 0 && (line.data[length - 1] == '\n' || line.data[length - 1] == '\r')) --length;
  size_t at = 0;
  while (at < length && line.data[at] == ' ') ++at;
  size_t marks = at;
  while (marks < length && line.data[marks] == '#') ++marks;
  size_t end = marks;
  while (end < length && (line.data[end] == ' ' || line.data[end] == '\t')) ++end;
  return at >= 4 && marks > at && end == length;
}

bool NextCode(DocumentWalk* walk, Line* line) {
  LineKind kind;
  while (NextKind(walk, line, &kind)) {
    if (kind == LineKind::Code || (kind == LineKind::Text && IsIndentedBareMarks(*line))) return true;
  }
  return false;
}

// A code line is kept as it is, or, when it holds an annotation earlier
// versions wrote (HasOldCodeAnnotation, the jobs' own rule), cut before the
// annotation, keeping at most a heading tail that ended the line, and its
// own line end (the document's when it ended the file without one).
bool CodeLineKept(const Line& in, const Line& out, const char* eol) {
  LinePiece from = WholeLine(in);
  LinePiece to = WholeLine(out);
  if (from.length == to.length && memcmp(from.data, to.data, from.length) == 0) return true;
  if (!HasOldCodeAnnotation(FirstPiece(in))) return false;
  ptrdiff_t found = FindAnnotation(from, static_cast<size_t>(HeadingSpace(from)));
  if (found < 0) return false;
  size_t cut = static_cast<size_t>(found);
  size_t fromText = LengthWithoutEnd(from);
  const char* end = from.data + fromText;
  size_t endLength = from.length - fromText;
  if (endLength == 0) {
    end = eol;
    endLength = strlen(eol);
  }
  if (to.length < cut + endLength || memcmp(to.data, from.data, cut) != 0 ||
      memcmp(to.data + to.length - endLength, end, endLength) != 0) {
    return false;
  }
  size_t tail = to.length - endLength - cut;
  bool tailKept = tail == 0 || (IsHeadingTail(to.data + cut, tail) &&
                                fromText >= cut + sizeof kHeadingAnnotation - 1 + tail &&
                                memcmp(from.data + fromText - tail, to.data + cut, tail) == 0);
  return tailKept && FindAnnotation(to, 0) < 0;
}

// Front matter is copied as it is, right after a byte order mark (an old
// number line above it and its empty line go, and a mark that stood between
// them and the front matter leads the output), its closing line given a
// line ending when a number line follows it. Answers the output's front
// matter.
FrontMatterSpan CheckFrontMatterKept(FuzzRun& run, const char* in, size_t inSize, const char* out,
                                     size_t outSize) {
  FrontMatterSpan from = FrontMatterOf(in, inSize);
  if (from.end == 0) return from;
  FrontMatterSpan to = FrontMatterOf(out, outSize);
  // The mark is the file's own, or one right before front matter below an
  // old number line; either way it leads the output.
  size_t mark = from.start >= 3 && memcmp(in + from.start - 3, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  size_t length = static_cast<size_t>(from.end - from.start);
  size_t eolLength = strlen(DocumentLineEnding(in, inSize));
  size_t outLength = static_cast<size_t>(to.end - to.start);
  if (to.start != mark || outSize < mark + length || memcmp(in + from.start, out + mark, length) != 0 ||
      (outLength != length && !(from.end == inSize && outLength == length + eolLength))) {
    DifferenceViolation(run, "front matter was not copied as it is", in + from.start, length, out + mark,
                        outLength);
  }
  return to;
}

}  // namespace

// Nothing inside fenced code changes but annotation removal.
void CheckCodeKept(FuzzRun& run, const char* in, size_t inSize, const char* out, size_t outSize) {
  const char* eol = DocumentLineEnding(in, inSize);
  DocumentWalk from = StartDocumentWalk(in, inSize);
  DocumentWalk to = StartDocumentWalk(out, outSize, CheckFrontMatterKept(run, in, inSize, out, outSize));
  Line inLine;
  Line outLine;
  while (NextCode(&from, &inLine)) {
    if (!NextCode(&to, &outLine)) LineViolation(run, "a code line was lost", inLine.data, inLine.length);
    if (!CodeLineKept(inLine, outLine, eol)) {
      ShowBytes("input code line", inLine.data, inLine.length);
      LineViolation(run, "a code line changed", outLine.data, outLine.length);
    }
  }
  if (NextCode(&to, &outLine)) {
    LineViolation(run, "a code line the input did not have", outLine.data, outLine.length);
  }
}

// Delete after Execute gives what Delete gives on the original, but for
// the one line ending Execute may add at the very end of a document that
// does not end with LF (after a last heading, a blank line or front
// matter's closing line).
void CheckDeleteAfterExecute(FuzzRun& run, size_t documentSize, size_t removedOriginalSize,
                             size_t removedLastSize) {
  const char* eol = DocumentLineEnding(run.document, documentSize);
  size_t eolLength = strlen(eol);
  bool endsWithLf = documentSize > 0 && run.document[documentSize - 1] == '\n';
  bool endingAdded = documentSize > 0 && !endsWithLf && removedLastSize == removedOriginalSize + eolLength &&
                     memcmp(run.removedLast, run.removedOriginal, removedOriginalSize) == 0 &&
                     memcmp(run.removedLast + removedOriginalSize, eol, eolLength) == 0;
  if (endingAdded) return;
  CheckSame(run, "delete after execute differs from delete on the original", run.removedOriginal,
            removedOriginalSize, run.removedLast, removedLastSize);
}
