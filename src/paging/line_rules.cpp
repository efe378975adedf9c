#include "paging/line_rules.h"

#include <string.h>

#include "common/numbers.h"
#include "common/utf8.h"

namespace {

constexpr size_t kAnnotationHeadLength = sizeof kHeadingAnnotation - 1;
const char kAnnotationDots[] = " ...";
const char kAnnotationClose[] = "</span>";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void Append(char* out, size_t* length, const char* text, size_t textLength) {
  memcpy(out + *length, text, textLength);
  *length += textLength;
}

// A whole line (without its end) that is exactly text.
bool LineIs(const LinePiece& line, const char* text) {
  size_t n = strlen(text);
  return line.startsLine && line.endsLine && LengthWithoutEnd(line) == n &&
         memcmp(line.data, text, n) == 0;
}

// The run of fence marks at the start of a line: at most three spaces, then
// three or more backticks or tildes.
struct FenceRun {
  char mark;
  size_t start;
  size_t length;
};

bool FindFenceRun(const char* data, size_t length, FenceRun* run) {
  size_t i = 0;
  while (i < length && i < 4 && data[i] == ' ') ++i;
  if (i > 3 || i >= length || (data[i] != '`' && data[i] != '~')) return false;
  size_t j = i;
  while (j < length && data[j] == data[i]) ++j;
  if (j - i < 3) return false;
  *run = FenceRun{data[i], i, j - i};
  return true;
}

// The column of the first byte in data[0, length) that is neither space
// nor tab (a tab moves to the next multiple of four, as renderers count
// it), with its offset in *at.
size_t IndentColumn(const char* data, size_t length, size_t* at) {
  size_t column = 0;
  size_t i = 0;
  for (; i < length && (data[i] == ' ' || data[i] == '\t'); ++i) {
    column = data[i] == '\t' ? column / 4 * 4 + 4 : column + 1;
  }
  *at = i;
  return column;
}

// The offset after a list item's marker at data[at]: '-', '*' or '+', or
// 1 to 9 digits and '.' or ')'; 0 when there is none.
size_t ListMarkerEnd(const char* data, size_t length, size_t at) {
  if (at < length && (data[at] == '-' || data[at] == '*' || data[at] == '+')) return at + 1;
  size_t i = at;
  while (i < length && i - at < 10 && IsDigit(data[i])) ++i;
  if (i == at || i - at > 9 || i >= length || (data[i] != '.' && data[i] != ')')) return 0;
  return i + 1;
}

// Where the text of the list items a line opens starts: after at most three
// spaces, markers each followed by one to four spaces ("- 1. "). 0 when it
// opens none. Five spaces after a marker make indented code of the rest.
size_t ListItemText(const char* data, size_t length) {
  size_t i = 0;
  while (i < length && i < 3 && data[i] == ' ') ++i;
  size_t text = 0;
  for (size_t marker; (marker = ListMarkerEnd(data, length, i)) != 0;) {
    size_t spaces = marker;
    while (spaces < length && spaces - marker < 5 && data[spaces] == ' ') ++spaces;
    if (spaces == marker || spaces - marker > 4) break;
    text = i = spaces;
  }
  return text;
}

// The fence a line opens, at its start or right at the text of the list
// items it opens (column: where that text starts, or 0).
bool FindFenceOpener(const char* data, size_t length, FenceRun* run, size_t* column) {
  *column = 0;
  if (!FindFenceRun(data, length, run)) {
    size_t text = ListItemText(data, length);
    if (text == 0 || !FindFenceRun(data + text, length - text, run) || run->start != 0) return false;
    run->start = text;
    *column = text;
  }
  size_t rest = run->start + run->length;
  return run->mark == '~' || memchr(data + rest, '`', length - rest) == nullptr;
}

bool OnlySpacesAndTabs(const char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (data[i] != ' ' && data[i] != '\t') return false;
  }
  return true;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// text[0, length) begins with `word`, compared in any case.
bool StartsWithNoCase(const char* text, size_t length, const char* word) {
  size_t n = strlen(word);
  if (length < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (LowerAscii(text[i]) != LowerAscii(word[i])) return false;
  }
  return true;
}

bool ContainsNoCase(const char* text, size_t length, const char* word) {
  size_t n = strlen(word);
  for (size_t i = 0; i + n <= length; ++i) {
    bool first = LowerAscii(text[i]) == LowerAscii(word[0]);
    if (first && StartsWithNoCase(text + i, length - i, word)) return true;
  }
  return false;
}

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsCssNameChar(char c) {
  return c == '-' || IsDigit(c) || (LowerAscii(c) >= 'a' && LowerAscii(c) <= 'z');
}

// The offset after at most three spaces at the start of a line.
size_t BlockIndent(const char* data, size_t length) {
  size_t i = 0;
  while (i < length && i < 3 && data[i] == ' ') ++i;
  return i;
}

// The tag `name` (lower case, with its "<") at data[at], in any case,
// followed by one of `after` or the end of the line; the offset after the
// name, or 0.
size_t TagNameEnd(const char* data, size_t length, size_t at, const char* name, const char* after) {
  if (!StartsWithNoCase(data + at, length - at, name)) return 0;
  size_t end = at + strlen(name);
  return end == length || (data[end] != '\0' && strchr(after, data[end]) != nullptr) ? end : 0;
}

// The value of the first style attribute of a tag whose attributes start
// at data[at], as a browser reads them: [*start, *end). False when the tag
// has none on this line.
bool FindStyleValue(const char* data, size_t length, size_t at, size_t* start, size_t* end) {
  size_t i = at;
  for (;;) {
    while (i < length && (IsHtmlSpace(data[i]) || data[i] == '/')) ++i;
    if (i >= length || data[i] == '>') return false;
    size_t name = i;
    ++i;  // a name may start with '='
    while (i < length && !IsHtmlSpace(data[i]) && data[i] != '/' && data[i] != '>' && data[i] != '=') ++i;
    bool isStyle = i - name == 5 && StartsWithNoCase(data + name, 5, "style");
    size_t j = i;
    while (j < length && IsHtmlSpace(data[j])) ++j;
    *start = *end = i;
    if (j < length && data[j] == '=') {
      i = j + 1;
      while (i < length && IsHtmlSpace(data[i])) ++i;
      if (i < length && (data[i] == '"' || data[i] == '\'')) {
        const void* close = memchr(data + i + 1, data[i], length - i - 1);
        // A value left open goes on past the line: not read here.
        if (close == nullptr) return false;
        *start = i + 1;
        *end = static_cast<size_t>(static_cast<const char*>(close) - data);
        i = *end + 1;
      } else {
        *start = i;
        while (i < length && !IsHtmlSpace(data[i]) && data[i] != '>') ++i;
        *end = i;
      }
    }
    if (isStyle) return true;
  }
}

// One side's break in a declaration "name: value" of style[0, length):
// 1 when it forces a page break, 0 when it sets the side otherwise, -1
// when it is no declaration of that side.
int SideDeclaration(const char* decl, size_t length, const char* legacyName, const char* name) {
  size_t i = 0;
  while (i < length && IsHtmlSpace(decl[i])) ++i;
  size_t nameStart = i;
  while (i < length && IsCssNameChar(decl[i])) ++i;
  size_t nameLength = i - nameStart;
  bool legacy =
      nameLength == strlen(legacyName) && StartsWithNoCase(decl + nameStart, nameLength, legacyName);
  bool modern = nameLength == strlen(name) && StartsWithNoCase(decl + nameStart, nameLength, name);
  if (!legacy && !modern) return -1;
  while (i < length && IsHtmlSpace(decl[i])) ++i;
  if (i >= length || decl[i] != ':') return -1;
  ++i;
  while (i < length && IsHtmlSpace(decl[i])) ++i;
  size_t value = i;
  while (i < length && IsCssNameChar(decl[i])) ++i;
  size_t valueLength = i - value;
  while (i < length && IsHtmlSpace(decl[i])) ++i;
  if (i < length && decl[i] == '!') {
    ++i;
    while (i < length && IsHtmlSpace(decl[i])) ++i;
    if (!StartsWithNoCase(decl + i, length - i, "important")) return -1;
    i += 9;
    while (i < length && IsHtmlSpace(decl[i])) ++i;
  }
  if (i != length || valueLength == 0) return -1;
  const char* forcing = legacy ? "always" : "page";
  return valueLength == strlen(forcing) && StartsWithNoCase(decl + value, valueLength, forcing) ? 1 : 0;
}

// Whether the declarations in style[0, length) force a break on a side:
// the last one of that side decides.
bool SideForced(const char* style, size_t length, const char* legacyName, const char* name) {
  bool forced = false;
  size_t i = 0;
  while (i <= length) {
    const void* semicolon = memchr(style + i, ';', length - i);
    size_t end =
        semicolon != nullptr ? static_cast<size_t>(static_cast<const char*>(semicolon) - style) : length;
    int side = SideDeclaration(style + i, end - i, legacyName, name);
    if (side >= 0) forced = side == 1;
    i = end + 1;
  }
  return forced;
}

// An HTML block a line opens, after at most three spaces.
HtmlBlock HtmlBlockOpener(const char* data, size_t length) {
  size_t at = BlockIndent(data, length);
  if (StartsWithNoCase(data + at, length - at, "<!--")) return HtmlBlock::Comment;
  if (TagNameEnd(data, length, at, "<pre", " \t>") != 0) return HtmlBlock::Pre;
  static const char* const kRawTextTags[] = {"<script", "<style", "<textarea"};
  for (const char* tag : kRawTextTags) {
    if (TagNameEnd(data, length, at, tag, " \t>") != 0) return HtmlBlock::RawText;
  }
  return HtmlBlock::None;
}

bool HtmlBlockEnds(HtmlBlock block, const char* data, size_t length) {
  if (block == HtmlBlock::Comment) return ContainsNoCase(data, length, "-->");
  return ContainsNoCase(data, length, "</pre>") || ContainsNoCase(data, length, "</script>") ||
         ContainsNoCase(data, length, "</style>") || ContainsNoCase(data, length, "</textarea>");
}

// "{...}" with no brace inside, starting at text[at]; the offset after it,
// or 0.
size_t AttributeBlockEnd(const char* text, size_t length, size_t at) {
  if (at >= length || text[at] != '{') return 0;
  for (size_t i = at + 1; i < length; ++i) {
    if (text[i] == '}') return i + 1;
    if (text[i] == '{') return 0;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Line ends.

void StartFirstLineEnd(FirstLineEnd* end) { *end = FirstLineEnd{0, 0, 0}; }

void TakeFirstLineBytes(FirstLineEnd* end, const char* data, size_t length) {
  if (length == 0) return;
  end->beforeLast = length >= 2 ? data[length - 2] : end->last;
  end->last = data[length - 1];
  end->length += length;
}

EolStyle EolStyleOf(const FirstLineEnd& end) {
  return end.length >= 2 && end.beforeLast == '\r' ? EolStyle::CrLf : EolStyle::Lf;
}

const char* LineEndingText(EolStyle style) { return style == EolStyle::CrLf ? "\r\n" : "\n"; }

size_t LengthWithoutEnd(const LinePiece& line) {
  size_t length = line.length;
  while (length > 0 && (line.data[length - 1] == '\r' || line.data[length - 1] == '\n')) --length;
  return length;
}

// ---------------------------------------------------------------------------
// Markers.

bool StartsWith(const LinePiece& line, const char* marker, size_t markerLength) {
  return line.length >= markerLength && memcmp(line.data, marker, markerLength) == 0;
}

BreakSide PageBreakSide(const LinePiece& line) {
  if (StartsWith(line, kPageBreakMarker, sizeof kPageBreakMarker - 1)) return BreakSide::After;
  const char* data = line.data;
  size_t length = line.endsLine ? LengthWithoutEnd(line) : line.length;
  size_t at = TagNameEnd(data, length, BlockIndent(data, length), "<div", " \t\f/>");
  size_t start;
  size_t end;
  if (at == 0 || !FindStyleValue(data, length, at, &start, &end)) return BreakSide::None;
  bool after = SideForced(data + start, end - start, "page-break-after", "break-after");
  bool before = SideForced(data + start, end - start, "page-break-before", "break-before");
  if (after && before) return BreakSide::Both;
  return after ? BreakSide::After : before ? BreakSide::Before : BreakSide::None;
}

bool IsPageBreak(const LinePiece& line) {
  BreakSide side = PageBreakSide(line);
  return side == BreakSide::After || side == BreakSide::Before;
}

bool MentionsPageBreak(const LinePiece& line) {
  const char* data = line.data;
  size_t length = line.length;
  size_t at;
  // Indented code, or no mention at all.
  if (IndentColumn(data, length, &at) >= 4 || !ContainsNoCase(data, length, "page-break")) return false;
  // Runs of backticks known to have no closing run further on, by length.
  bool unclosed[64] = {};
  size_t i = 0;
  while (i < length) {
    if (data[i] != '`') {
      if (StartsWithNoCase(data + i, length - i, "page-break")) return true;
      ++i;
      continue;
    }
    size_t run = i;
    while (i < length && data[i] == '`') ++i;
    size_t runLength = i - run;
    if (runLength < 64 && unclosed[runLength]) continue;
    // An inline code span: up to a run of exactly as many backticks.
    size_t j = i;
    bool closed = false;
    while (j < length && !closed) {
      if (data[j] != '`') {
        ++j;
        continue;
      }
      size_t other = j;
      while (j < length && data[j] == '`') ++j;
      closed = j - other == runLength;
    }
    if (closed) {
      i = j;
    } else if (runLength < 64) {
      unclosed[runLength] = true;
    }
  }
  return false;
}

bool IsTocLine(const LinePiece& line) {
  return StartsWithNoCase(line.data, line.length, kTocMarker);
}

bool IsBlankLine(const LinePiece& line) {
  return line.length > 0 && (line.data[0] == '\r' || line.data[0] == '\n');
}

bool IsEmptyLine(const LinePiece& line) {
  return line.startsLine && line.endsLine &&
         ((line.length == 1 && line.data[0] == '\n') ||
          (line.length == 2 && line.data[0] == '\r' && line.data[1] == '\n'));
}

// ---------------------------------------------------------------------------
// Headings.

ptrdiff_t HeadingSpace(const LinePiece& line) {
  size_t i = 0;
  while (i < line.length && line.data[i] == ' ') ++i;
  size_t hashes = i;
  while (i < line.length && line.data[i] == '#') ++i;
  if (i == hashes || i >= line.length || line.data[i] != ' ') return -1;
  return static_cast<ptrdiff_t>(i);
}

ptrdiff_t FindAnnotation(const LinePiece& line, size_t from) {
  const size_t length = kAnnotationHeadLength;
  for (size_t i = from; i + length <= line.length; ++i) {
    const void* hit = memchr(line.data + i, kHeadingAnnotation[0], line.length - length + 1 - i);
    if (hit == nullptr) return -1;
    i = static_cast<size_t>(static_cast<const char*>(hit) - line.data);
    if (memcmp(line.data + i, kHeadingAnnotation, length) == 0) return static_cast<ptrdiff_t>(i);
  }
  return -1;
}

size_t FormatAnnotation(int32_t page, char* out, bool front) {
  size_t length = 0;
  Append(out, &length, kHeadingAnnotation, kAnnotationHeadLength);
  Append(out, &length, kAnnotationDots, sizeof kAnnotationDots - 1);
  length += front ? FormatRoman(page, out + length) : FormatDecimal(page, out + length);
  Append(out, &length, kAnnotationClose, sizeof kAnnotationClose - 1);
  return length;
}

size_t AnnotationEnd(const char* text, size_t length, size_t at) {
  const size_t closeLength = sizeof kAnnotationClose - 1;
  for (size_t i = at + kAnnotationHeadLength; i + closeLength <= length; ++i) {
    if (memcmp(text + i, kAnnotationClose, closeLength) == 0) return i + closeLength;
  }
  return 0;
}

bool IsHeadingTail(const char* text, size_t length) {
  if (length < 2 || text[0] != ' ') return false;
  // What holds an annotation is no tail: the annotation goes with it.
  LinePiece rest = {text, length, true, true, 0};
  if (FindAnnotation(rest, 0) >= 0) return false;
  size_t i = 1;
  while (i < length && text[i] == '#') ++i;
  bool marks = i > 1;
  if (marks) {
    size_t spaces = i;
    while (i < length && text[i] == ' ') ++i;
    if (i == spaces) return i == length;
  }
  size_t block = AttributeBlockEnd(text, length, i);
  if (block == 0 && !marks) return false;
  if (block != 0) i = block;
  while (i < length && text[i] == ' ') ++i;
  return i == length;
}

size_t ClosingMarksStart(const char* text, size_t end, size_t floor) {
  size_t marks = end;
  while (marks > floor && text[marks - 1] == '#') --marks;
  return marks < end && (marks == floor || text[marks - 1] == ' ') ? marks : end;
}

size_t AnnotationPlace(const char* text, size_t length, size_t space) {
  const size_t floor = space + 1;  // the heading's text starts here
  size_t place = length;
  size_t end = length;
  while (end > floor && text[end - 1] == ' ') --end;
  // An attribute block at the end, after a space.
  if (end > floor && text[end - 1] == '}') {
    size_t open = end - 1;
    while (open > floor && text[open - 1] != '{' && text[open - 1] != '}') --open;
    if (open > floor && text[open - 1] == '{' && text[open - 2] == ' ') {
      place = open - 2;
      end = place;
      while (end > floor && text[end - 1] == ' ') --end;
    }
  }
  // Closing marks, after a space (the heading's own one at the floor).
  size_t marks = ClosingMarksStart(text, end, floor);
  if (marks < end) place = marks - 1;
  return place;
}

bool ParseAnnotatedHeading(const LinePiece& line, HeadingParts* parts) {
  if (!line.startsLine || !line.endsLine) return false;
  ptrdiff_t space = HeadingSpace(line);
  if (space < 0) return false;
  ptrdiff_t annotation = FindAnnotation(line, static_cast<size_t>(space));
  if (annotation < 0) return false;
  const char* text = line.data;
  size_t length = LengthWithoutEnd(line);
  size_t p = static_cast<size_t>(annotation) + kAnnotationHeadLength;
  const size_t dots = sizeof kAnnotationDots - 1;
  const size_t close = sizeof kAnnotationClose - 1;
  if (length - p < dots || memcmp(text + p, kAnnotationDots, dots) != 0) return false;
  p += dots;
  size_t after = p;
  while (after < length && (IsDigit(text[after]) || (after == p && text[after] == '-'))) ++after;
  parts->front = after == p;
  if (parts->front) {
    while (after < length && text[after] >= 'a' && text[after] <= 'x') ++after;
  }
  if (length - after < close || memcmp(text + after, kAnnotationClose, close) != 0) return false;
  size_t end = after;
  bool read = parts->front ? ReadRomanBackward(text, p, &end, &parts->page)
                           : ReadDecimalBackward(text, p, &end, &parts->page);
  if (!read || end != p) return false;
  parts->textStart = static_cast<size_t>(space) + 1;
  parts->textEnd = static_cast<size_t>(annotation);
  parts->pageStart = p;
  parts->pageEnd = after;
  return true;
}

bool HasOldCodeAnnotation(const LinePiece& line) {
  HeadingParts parts;
  return ParseAnnotatedHeading(line, &parts);
}

// ---------------------------------------------------------------------------
// The document.

size_t ByteOrderMarkLength(const LinePiece& first) {
  return first.offset == 0 && StartsWithUtf8Bom(first.data, first.length) ? 3 : 0;
}

LinePiece AfterByteOrderMark(const LinePiece& first) {
  size_t mark = ByteOrderMarkLength(first);
  LinePiece rest = first;
  rest.data += mark;
  rest.length -= mark;
  rest.offset += mark;
  return rest;
}

void StartFrontMatter(FrontMatterScan* scan) {
  scan->state = FrontMatterScan::State::Start;
  scan->lead = 0;
  scan->markMayFollow = false;
  scan->span = FrontMatterSpan{0, 0};
}

bool IsFrontMatterOpener(const LinePiece& line) { return LineIs(line, "---"); }

void FeedFrontMatter(FrontMatterScan* scan, const LinePiece& line) {
  using State = FrontMatterScan::State;
  if (!line.startsLine) return;
  if (scan->state == State::Start) {
    if (scan->lead == 0 && IsNumberLine(line)) {
      scan->lead = 1;
      scan->markMayFollow = line.offset == 0;
      return;
    }
    if (scan->lead == 1 && IsEmptyLine(line)) {
      scan->lead = 2;
      return;
    }
    LinePiece opener = line;
    if (scan->markMayFollow && StartsWithUtf8Bom(line.data, line.length)) {
      opener.data += 3;
      opener.length -= 3;
      opener.offset += 3;
    }
    scan->state = IsFrontMatterOpener(opener) ? State::Open : State::None;
    scan->span.start = opener.offset;
  } else if (scan->state == State::Open && (LineIs(line, "---") || LineIs(line, "..."))) {
    scan->state = State::Closed;
    scan->span.end = line.offset + line.length;
  }
}

bool FindFrontMatter(LineReader* reader, FrontMatterSpan* span) {
  using State = FrontMatterScan::State;
  FrontMatterScan scan;
  StartFrontMatter(&scan);
  LinePiece piece;
  ReadStatus status = ReadStatus::End;
  while ((scan.state == State::Start || scan.state == State::Open) &&
         (status = ReadPiece(reader, &piece)) == ReadStatus::Piece) {
    FeedFrontMatter(&scan, AfterByteOrderMark(piece));
  }
  *span = scan.state == State::Closed ? scan.span : FrontMatterSpan{0, 0};
  return status != ReadStatus::Error;
}

void StartWalk(MarkdownWalk* walk, FrontMatterSpan frontMatter) {
  walk->fence = FenceState{0, 0, 0};
  walk->frontMatter = frontMatter;
  walk->html = HtmlBlock::None;
  walk->printed = false;
}

LineKind WalkLine(MarkdownWalk* walk, const LinePiece& line) {
  if (line.offset >= walk->frontMatter.start && line.offset < walk->frontMatter.end) {
    return LineKind::FrontMatter;
  }
  size_t length = line.endsLine ? LengthWithoutEnd(line) : line.length;
  if (walk->html != HtmlBlock::None) {
    if (HtmlBlockEnds(walk->html, line.data, length)) walk->html = HtmlBlock::None;
    return LineKind::Code;
  }
  FenceState& fence = walk->fence;
  if (fence.mark != 0) {
    size_t at;
    size_t column = IndentColumn(line.data, length, &at);
    if (at == length || column >= fence.column) {
      FenceRun run;
      if (line.endsLine && column <= fence.column + 3 && FindFenceRun(line.data + at, length - at, &run) &&
          run.start == 0 && run.mark == fence.mark && run.length >= fence.length &&
          OnlySpacesAndTabs(line.data + at + run.length, length - at - run.length)) {
        fence = FenceState{0, 0, 0};
      }
      return LineKind::Code;
    }
    // Left of the list item's text: the item has ended, and its code with
    // it; the line is read as any other.
    fence = FenceState{0, 0, 0};
  }
  FenceRun run;
  size_t column;
  if (FindFenceOpener(line.data, length, &run, &column)) {
    fence = FenceState{run.mark, run.length, column};
    walk->printed = true;
    return LineKind::Code;
  }
  HtmlBlock html = HtmlBlockOpener(line.data, length);
  if (html != HtmlBlock::None) {
    if (!HtmlBlockEnds(html, line.data, length)) walk->html = html;
    // A comment prints nothing; raw text does.
    if (html != HtmlBlock::Comment) walk->printed = true;
    return LineKind::Code;
  }
  LineKind kind = LineKind::Text;
  BreakSide side = PageBreakSide(line);
  if (side == BreakSide::After || (side == BreakSide::Before && walk->printed)) {
    kind = LineKind::PageBreak;
  } else if (IsTocLine(line)) {
    kind = LineKind::Toc;
  } else if (HeadingSpace(line) >= 0) {
    // Four spaces make indented code, never a heading.
    kind = line.length >= 4 && memcmp(line.data, "    ", 4) == 0 ? LineKind::Code : LineKind::Heading;
  }
  if (!walk->printed && !OnlySpacesAndTabs(line.data, length) && !IsNumberLine(line)) {
    walk->printed = true;
  }
  return kind;
}
