// What a line of a Markdown document is, by the rules every reader of ours
// shares: the numbering passes, check, verify and its fix, and the fuzzer.
// Renderers of CommonMark decide what a reader sees; these rules follow them
// where our lines meet theirs.
//
//   Line ends        the document's line ending, from its first line
//   Markers          page breaks (and lines that only look like them),
//                    "[TOC]", blank lines
//   Number lines     in number_line.h, the one place that composes and reads them
//   Headings         the heading rule and where an annotation goes
//   The document     byte order mark, front matter, fenced code, HTML
//                    comments and raw HTML blocks, the walk
//
// Every test looks at one piece, the first of its line, as LineReader
// hands it out.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "paging/line_reader.h"
#include "paging/markers.h"
#include "paging/number_line.h"

// ---------------------------------------------------------------------------
// Line ends.

enum class EolStyle { Undetermined = -1, CrLf = 0, Lf = 1 };

// The end of a document's first physical line, fed in order.
struct FirstLineEnd {
  uint64_t length;
  char beforeLast;
  char last;
};

void StartFirstLineEnd(FirstLineEnd* end);
void TakeFirstLineBytes(FirstLineEnd* end, const char* data, size_t length);

// CR LF when the first line holds at least two bytes and the one before its
// last is CR; LF otherwise. A document without LF is one line.
EolStyle EolStyleOf(const FirstLineEnd& end);

// The line ending text of a style ("\n" while undetermined).
const char* LineEndingText(EolStyle style);

// Length of the line without the CR and LF bytes at its end.
size_t LengthWithoutEnd(const LinePiece& line);

// ---------------------------------------------------------------------------
// Markers.

bool StartsWith(const LinePiece& line, const char* marker, size_t markerLength);

// A page break is what a browser prints as one: a line that begins (after
// at most three spaces) with a "<div" tag whose first style attribute
// (quoted either way, or unquoted) declares "page-break-after: always",
// "break-after: page", "page-break-before: always" or "break-before: page",
// in any case, with any white space around the colon, and
// "!important" or ";" after it or not; the last declaration of a side
// decides, as in CSS. What follows on the line does not matter, and a line
// that starts with kPageBreakMarker is a break whatever follows.
// Before: the div starts the new page, so what stands after the line is
// on it, as after an After break; but a browser makes no page for it when
// nothing is printed before it. A div that breaks on both sides makes a
// page of its own, which the jobs do not number: it counts as no break.
enum class BreakSide { None, After, Before, Both };
BreakSide PageBreakSide(const LinePiece& line);
// Any line of the four spellings above: after or before.
bool IsPageBreak(const LinePiece& line);
// A line that mentions "page-break" (any case) outside an inline code
// span, and is not indented as code: one that is not taken for a break is
// worth a warning.
bool MentionsPageBreak(const LinePiece& line);

// "[TOC]" in any case at the line's first byte.
bool IsTocLine(const LinePiece& line);
// A line that begins with a line-end byte.
bool IsBlankLine(const LinePiece& line);
// A line that is nothing but "\n" or "\r\n": the blank line the jobs write
// after a number line, and the only kind they ever take out.
bool IsEmptyLine(const LinePiece& line);

// ---------------------------------------------------------------------------
// Number lines: composed and read in paging/number_line.h.

// ---------------------------------------------------------------------------
// Headings: spaces, '#' marks, a space. The annotation is
// " <span style=\"color: transparent;\"> ...N</span>".

// Offset of the space after the '#' characters of a heading line, or -1.
ptrdiff_t HeadingSpace(const LinePiece& line);

// Offset of the first annotation head at or after `from`, or -1.
ptrdiff_t FindAnnotation(const LinePiece& line, size_t from);

// Writes an annotation for page into out (room for 64 bytes), in roman
// numerals for a page of front matter ("...iii"); answers its length.
size_t FormatAnnotation(int32_t page, char* out, bool front = false);

// The offset after the "</span>" that closes the annotation starting at
// `at` in text[0, length), or 0 when it is not closed on the line.
size_t AnnotationEnd(const char* text, size_t length, size_t at);

// What stands after a heading's text and must stay at the end of the line
// for renderers to read it: CommonMark's closing '#' marks and an attribute
// block "{...}" (pandoc, markdown-it-attrs, static site generators), each
// after a space. True when text[0, length) is such a tail: a space, then
// closing marks, an attribute block or both, then only spaces.
bool IsHeadingTail(const char* text, size_t length);

// Where a heading's closing '#' marks start in text[0, end), spaces after
// them already left out: the run of '#' at the end, when a space or the
// start of the heading's text (`floor`) stands before it; end when there
// is none. The jobs place an annotation before them; verify leaves them
// out of the printed text.
size_t ClosingMarksStart(const char* text, size_t end, size_t floor);

// Where the annotation goes in a heading's text[0, length) (no line end,
// no annotation): before the space that starts its tail, or at the end.
// Never before `space`, the heading's own space.
size_t AnnotationPlace(const char* text, size_t length, size_t space);

// An annotated heading: its text in [textStart, textEnd), the page number
// in [pageStart, pageEnd).
struct HeadingParts {
  size_t textStart;
  size_t textEnd;
  size_t pageStart;
  size_t pageEnd;
  int32_t page;
  bool front;  // the page is written in roman numerals
};

bool ParseAnnotatedHeading(const LinePiece& line, HeadingParts* parts);

// Whether a code line (one piece) holds an annotation earlier versions
// wrote into heading-shaped code: its first annotation whole, as
// ParseAnnotatedHeading reads it. The jobs take that one out; a malformed
// one, or one in a code line longer than a piece, is the writer's text.
bool HasOldCodeAnnotation(const LinePiece& line);

// ---------------------------------------------------------------------------
// The document: what is read before its first line, and code.

// The first line without a UTF-8 byte order mark: the mark stays where it
// is, and the line's tests look at the bytes after it.
LinePiece AfterByteOrderMark(const LinePiece& first);
size_t ByteOrderMarkLength(const LinePiece& first);

// Front matter: a first line (after the mark) that is exactly "---", up to
// and including the next line that is exactly "---" or "...". An old number
// line above it (and the empty line after it), where earlier versions put
// the first page's number, does not hide it: the jobs drop those lines and
// put the top below the front matter. A byte order mark counts only as the
// file's first three bytes; below an old number line that starts a file
// without one, the opening line may begin with one, which becomes those
// bytes as the jobs drop the line above (start is then after it). The
// lines of front matter are those starting in [start, end).
struct FrontMatterSpan {
  uint64_t start;
  uint64_t end;  // 0: no front matter
};

// Fed the first piece of each line from the document's first; decided once
// it has seen the closing line (Closed) or a first line that opens none.
struct FrontMatterScan {
  enum class State { Start, Open, Closed, None } state;
  int lead;  // lines taken before the first: an old number line, an empty line
  bool markMayFollow;  // the old number line starts a file without a byte order mark
  FrontMatterSpan span;
};

void StartFrontMatter(FrontMatterScan* scan);
void FeedFrontMatter(FrontMatterScan* scan, const LinePiece& line);
bool IsFrontMatterOpener(const LinePiece& line);

// Reads a document from its first line until its front matter is decided;
// an empty span when it has none. False when a read fails.
bool FindFrontMatter(LineReader* reader, FrontMatterSpan* span);

// A fenced code block: at most three spaces, then three or more backticks
// (with no backtick in the rest of the line) or tildes; closed by at least
// as many of the same character after at most three spaces, then only
// spaces or tabs; an unclosed fence runs to the end of the document.
// A fence may also open right at the text of a list item on its marker
// line ("- ```", "1. - ~~~"): the item's text starts at column c, after the
// markers and their one to four spaces. Such a fence closes at a line
// indented c to c + 3 columns, and ends without closing at the first line
// that is not blank and indented less than c, which is read as any other
// line: renderers end the item there, and its code with it.
struct FenceState {
  char mark;      // 0 outside a fence
  size_t length;  // how many marks opened it
  size_t column;  // where the list item's text starts; 0 for a fence at a line's start
};

// An HTML block that renderers pass to the browser as it is, up to the
// line that holds its end (which may be the line that opens it): a comment
// from "<!--" to "-->", and the raw text of "<pre", "<script", "<style" or
// "<textarea" (any case, then a space, a tab, ">" or the line's end) to
// any of "</pre>", "</script>", "</style>", "</textarea>". Each opens after
// at most three spaces; an unclosed one runs to the end of the document.
// A browser reads tags inside "<pre>" (so a page break there does break),
// but not inside the others.
enum class HtmlBlock : char { None, Comment, Pre, RawText };

enum class LineKind {
  Text,         // any other line, number lines included
  FrontMatter,  // copied as it is, counted for nothing
  Code,         // a fence line, a line inside one, a line of an HTML
                // comment or raw HTML block, or a heading-shaped line
                // indented by four spaces or more: counted for nothing
  PageBreak,
  Toc,
  Heading,
};

// Walks a document line by line from its first.
struct MarkdownWalk {
  FenceState fence;
  FrontMatterSpan frontMatter;
  HtmlBlock html;
  // Whether a line before prints anything: a blank line, front matter and
  // a comment do not, nor a number line, which the jobs place themselves.
  // The passes set it when they write a number line at the top.
  bool printed;
};

void StartWalk(MarkdownWalk* walk, FrontMatterSpan frontMatter);

// Takes the first piece of every physical line in order (the first line
// after AfterByteOrderMark) and answers what it is.
LineKind WalkLine(MarkdownWalk* walk, const LinePiece& line);
