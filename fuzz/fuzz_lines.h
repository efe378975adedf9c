// Lines, as the jobs' reader hands them out, judged by the passes' rules:
// the document walk the fuzz target's options, properties and script share.
#pragma once

#include <stddef.h>

#include "paging/job_steps.h"
#include "paging/line_rules.h"

// A physical line: [offset, offset + length) of its text, LF included.
struct Line {
  const char* data;
  size_t length;
  size_t offset;
};

struct LineCursor {
  const char* data;
  size_t size;
  size_t at;
};

LineCursor StartLines(const char* data, size_t size);
bool NextLine(LineCursor* cursor, Line* line);
bool IsLastLine(const LineCursor& cursor);

// The first piece of a line, as the jobs' tests see it: at most a piece,
// and for the document's first line, after a byte order mark.
LinePiece FirstPiece(const Line& line);

// The whole line as one piece, after a byte order mark.
LinePiece WholeLine(const Line& line);

// The document's front matter, as the counting pass decides it: empty when
// there is none (an unclosed one is none).
FrontMatterSpan FrontMatterOf(const char* data, size_t size);

// Walks a document's lines with the passes' walk, telling each one's kind.
struct DocumentWalk {
  LineCursor cursor;
  MarkdownWalk walk;
};

DocumentWalk StartDocumentWalk(const char* data, size_t size, FrontMatterSpan frontMatter);
DocumentWalk StartDocumentWalk(const char* data, size_t size);
bool NextKind(DocumentWalk* walk, Line* line, LineKind* kind);

// The line ending the jobs add, by the document's first line.
const char* DocumentLineEnding(const char* data, size_t size);

bool IsNumberLine(const Line& line);

// Number lines, and annotations in heading-shaped lines, of any length.
size_t CountOurs(const char* data, size_t size);

size_t CountNumberLines(const char* data, size_t size);
