// The document walk the fuzz target's parts share: see fuzz_lines.h.
#include "fuzz_lines.h"

#include <string.h>

LineCursor StartLines(const char* data, size_t size) { return LineCursor{data, size, 0}; }

bool NextLine(LineCursor* cursor, Line* line) {
  if (cursor->at >= cursor->size) return false;
  size_t at = cursor->at;
  const void* lf = memchr(cursor->data + at, '\n', cursor->size - at);
  size_t end = lf == nullptr ? cursor->size
                             : static_cast<size_t>(static_cast<const char*>(lf) - cursor->data) + 1;
  *line = Line{cursor->data + at, end - at, at};
  cursor->at = end;
  return true;
}

bool IsLastLine(const LineCursor& cursor) { return cursor.at >= cursor.size; }

// The first piece of a line, as the jobs' tests see it: at most a piece,
// and for the document's first line, after a byte order mark.
LinePiece FirstPiece(const Line& line) {
  bool whole = line.length <= kPieceLimit;
  LinePiece piece = {line.data, whole ? line.length : kPieceLimit, true, whole, line.offset};
  return AfterByteOrderMark(piece);
}

// The whole line as one piece, after a byte order mark.
LinePiece WholeLine(const Line& line) {
  return AfterByteOrderMark(LinePiece{line.data, line.length, true, true, line.offset});
}

// The document's front matter, as the counting pass decides it: empty when
// there is none (an unclosed one is none).
FrontMatterSpan FrontMatterOf(const char* data, size_t size) {
  using State = FrontMatterScan::State;
  FrontMatterScan scan;
  StartFrontMatter(&scan);
  LineCursor cursor = StartLines(data, size);
  Line line;
  while ((scan.state == State::Start || scan.state == State::Open) && NextLine(&cursor, &line)) {
    FeedFrontMatter(&scan, FirstPiece(line));
  }
  return scan.state == State::Closed ? scan.span : FrontMatterSpan{0, 0};
}

DocumentWalk StartDocumentWalk(const char* data, size_t size, FrontMatterSpan frontMatter) {
  DocumentWalk walk = {StartLines(data, size), {}};
  StartWalk(&walk.walk, frontMatter);
  return walk;
}

DocumentWalk StartDocumentWalk(const char* data, size_t size) {
  return StartDocumentWalk(data, size, FrontMatterOf(data, size));
}

bool NextKind(DocumentWalk* walk, Line* line, LineKind* kind) {
  if (!NextLine(&walk->cursor, line)) return false;
  *kind = WalkLine(&walk->walk, FirstPiece(*line));
  return true;
}

// The line ending the jobs add, by the document's first line.
const char* DocumentLineEnding(const char* data, size_t size) {
  LineCursor cursor = StartLines(data, size);
  Line first;
  if (!NextLine(&cursor, &first)) return LineEndingText(EolStyle::Lf);
  FirstLineEnd end;
  StartFirstLineEnd(&end);
  TakeFirstLineBytes(&end, first.data, first.length);
  return LineEndingText(EolStyleOf(end));
}

bool IsNumberLine(const Line& line) { return IsNumberLine(WholeLine(line)); }

// Number lines, and annotations in heading-shaped lines, of any length.
size_t CountOurs(const char* data, size_t size) {
  size_t count = 0;
  LineCursor cursor = StartLines(data, size);
  Line line;
  while (NextLine(&cursor, &line)) {
    if (IsNumberLine(line)) ++count;
    ptrdiff_t space = HeadingSpace(FirstPiece(line));
    if (space < 0) continue;
    LinePiece whole = WholeLine(line);
    for (ptrdiff_t at = FindAnnotation(whole, static_cast<size_t>(space)); at >= 0;
         at = FindAnnotation(whole, static_cast<size_t>(at) + 1)) {
      ++count;
    }
  }
  return count;
}

size_t CountNumberLines(const char* data, size_t size) {
  size_t count = 0;
  LineCursor cursor = StartLines(data, size);
  Line line;
  while (NextLine(&cursor, &line)) count += IsNumberLine(line);
  return count;
}

