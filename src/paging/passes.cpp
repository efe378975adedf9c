// The two passes over a document: counting its pages, and writing its new
// text with page-number lines and heading annotations added or taken out.
// Both count pages by the same rule, line by line, so the last number
// written is the total shown.
#include <string.h>

#include "common/numbers.h"
#include "common/utf8.h"
#include "paging/heading_cut.h"
#include "paging/job_steps.h"

namespace {

bool CopyToSpool(JobState& job, const LinePiece& piece) {
  return job.spool == nullptr || fwrite(piece.data, 1, piece.length, job.spool) == piece.length;
}

// The page a walk through the document has reached, and the lines on the
// way that look like page breaks but are not.
struct PageCount {
  int32_t page;
  MarkdownWalk walk;
  int32_t nearBreaks;
  int64_t firstNearBreak;
};

void CountLine(const JobState& job, PageCount* count, const LinePiece& line, int64_t lineNumber) {
  LineKind kind = WalkLine(&count->walk, line);
  switch (kind) {
    case LineKind::PageBreak: count->page = PageAfterBreak(job, count->page); break;
    case LineKind::Toc: count->page = SaturatingAdd(count->page, int64_t{job.tocPages} - 1); break;
    case LineKind::Code:
    case LineKind::Text:
      // A break spelled in a way no browser takes would leave the writer
      // with one page too few and no clue; so would one in "<pre>", which
      // a browser does take but the jobs cannot number.
      if ((kind == LineKind::Text || count->walk.html == HtmlBlock::Pre) && MentionsPageBreak(line) &&
          !IsNumberLine(line)) {
        if (count->nearBreaks == 0) count->firstNearBreak = lineNumber;
        count->nearBreaks = SaturatingAdd(count->nearBreaks, 1);
      }
      break;
    default: break;
  }
}

// The head, the numbers and the tail, and the line end.
void WriteNumberLine(JobState& job, int32_t page) {
  char rest[96];
  ShownNumbers shown = NumbersOfPage(job, page, TotalForNumberLine(job));
  size_t length = FormatLineEnd(shown, rest, sizeof rest);
  WriteBytes(&job.writer, job.head->text, job.head->length);
  WriteBytes(&job.writer, rest, length);
  WriteText(&job.writer, LineEnding(job));
}

// Writes a line that starts with `first`, and every later piece of it,
// unchanged. False when a read fails.
bool CopyLine(JobState& job, const LinePiece& first) {
  WritePiece(&job.writer, first);
  bool ends = first.endsLine;
  while (!ends) {
    LinePiece piece;
    ReadStatus status = ReadPiece(&job.reader, &piece);
    if (status == ReadStatus::Error) return false;
    if (status == ReadStatus::End) break;
    WritePiece(&job.writer, piece);
    ends = piece.endsLine;
  }
  return true;
}

// Writes a heading whose first piece is not the whole line into `writer`,
// with its first annotation cut out wherever it stands. Answers whether the
// line is to be rebuilt (its own ending was held back in *cut). False in
// *read when a read fails.
bool CutLongHeading(JobState& job, LineWriter* writer, const LinePiece& line, size_t space,
                    bool* read, HeadingCut* cut) {
  WriteBytes(writer, line.data, space);
  StartHeadingCut(cut);
  FeedHeadingCut(cut, writer, line.data + space, line.length - space);
  bool ends = false;
  *read = true;
  while (!ends) {
    LinePiece piece;
    ReadStatus status = ReadPiece(&job.reader, &piece);
    if (status == ReadStatus::Error) *read = false;
    if (status != ReadStatus::Piece) break;
    FeedHeadingCut(cut, writer, piece.data, piece.length);
    ends = piece.endsLine;
  }
  // A long heading without annotation keeps its own ending; it could not
  // take a new annotation anyway.
  FinishHeadingCut(cut, writer, !cut->cut);
  return cut->cut;
}

// The line end a rewritten heading gets: its own CR and LF bytes, from its
// one piece or as its cut saw them. One that ends the file without any
// takes the document's line end.
struct HeadingEnding {
  const char* bytes;  // in the line's one piece; null: as the cut saw them
  uint64_t length;
  const HeadingCut* cut;
};

HeadingEnding PieceEnding(const LinePiece& line, size_t textLength) {
  HeadingEnding ending = {line.data + textLength, line.length - textLength, nullptr};
  return ending;
}

HeadingEnding CutEnding(const HeadingCut* cut) {
  HeadingEnding ending = {nullptr, HeadingCutEndingLength(cut), cut};
  return ending;
}

uint64_t EndingLength(const JobState& job, const HeadingEnding& ending) {
  return ending.length != 0 ? ending.length : strlen(LineEnding(job));
}

void WriteEnding(JobState& job, const HeadingEnding& ending) {
  if (ending.length == 0) {
    WriteText(&job.writer, LineEnding(job));
  } else if (ending.bytes != nullptr) {
    WriteBytes(&job.writer, ending.bytes, static_cast<size_t>(ending.length));
  } else {
    WriteHeadingCutEnding(ending.cut, &job.writer);
  }
}

// Holds what a long heading keeps in the job's joinedHeading while it fits
// a piece, so that a new annotation can take its place in it; once it does
// not fit, everything goes on to the job's writer.
struct HeadingHold {
  char* joined;
  size_t length;
  bool spilled;
  LineWriter* spill;
};

bool HoldHeadingBytes(void* context, const char* data, size_t length) {
  HeadingHold& hold = *static_cast<HeadingHold*>(context);
  if (!hold.spilled && length <= kPieceLimit - hold.length) {
    memcpy(hold.joined + hold.length, data, length);
    hold.length += length;
    return true;
  }
  if (!hold.spilled) WriteBytes(hold.spill, hold.joined, hold.length);
  hold.spilled = true;
  WriteBytes(hold.spill, data, length);
  return !hold.spill->failed;
}

// Cuts the first annotation, and all after it, out of a heading whose first
// piece is not the whole line. True when what it keeps fits a piece: it is
// then in job.joinedHeading[0, *length), to be rebuilt with the line end
// *cut saw. Otherwise the line is written and the answer is false, with
// *read false when a read failed.
bool TakeLongHeading(JobState& job, const LinePiece& line, size_t space, size_t* length,
                     bool* read, HeadingCut* cut) {
  HeadingHold hold = {job.joinedHeading, 0, false, &job.writer};
  LineWriter held;
  StartWriting(&held, ByteSink{HoldHeadingBytes, nullptr, &hold}, nullptr, 0);
  *read = true;
  bool rebuild = CutLongHeading(job, &held, line, space, read, cut);
  if (held.failed) job.writer.failed = true;
  if (rebuild && *read && !hold.spilled) {
    *length = hold.length;
    return true;
  }
  if (!hold.spilled) WriteBytes(&job.writer, job.joinedHeading, hold.length);
  // Too long for an annotation: it only gets its line end back.
  if (rebuild && *read) WriteEnding(job, CutEnding(cut));
  return false;
}

// A heading loses its old annotation and, unless it is the heading's tail
// (closing marks, an attribute block), what follows it on the line; the
// line keeps its own line end. When adding, a heading gets a new annotation
// before its tail if the line still fits in one piece with it. False when a
// read fails.
bool RewriteHeading(JobState& job, const LinePiece& line, size_t space, int32_t page,
                    bool inserting) {
  char* joinedHeading = job.joinedHeading;
  const char* text = joinedHeading;
  size_t textLength = 0;
  HeadingCut cut;
  HeadingEnding ending;
  if (!line.endsLine) {
    bool read = true;
    if (!TakeLongHeading(job, line, space, &textLength, &read, &cut)) return read;
    ending = CutEnding(&cut);
  } else {
    ptrdiff_t found = FindAnnotation(line, space);
    if (found < 0 && !inserting) {
      WritePiece(&job.writer, line);
      return true;
    }
    const size_t length = LengthWithoutEnd(line);
    ending = PieceEnding(line, length);
    text = line.data;
    textLength = length;
    if (found >= 0) {
      size_t at = static_cast<size_t>(found);
      size_t end = AnnotationEnd(line.data, length, at);
      textLength = at;
      if (end != 0 && IsHeadingTail(line.data + end, length - end)) {
        memcpy(joinedHeading, line.data, at);
        memcpy(joinedHeading + at, line.data + end, length - end);
        text = joinedHeading;
        textLength = at + (length - end);
      }
    }
  }
  char annotation[64];
  size_t annotationLength = 0;
  if (inserting && job.input.annotateHeadings != 0) {
    // What the page's number line shows, so a table of contents shows it too.
    ShownNumbers shown = NumbersOfPage(job, page, 0);
    annotationLength = FormatAnnotation(shown.reads, annotation, shown.front);
  }
  if (textLength + annotationLength + EndingLength(job, ending) > kPieceLimit) annotationLength = 0;
  size_t place = annotationLength > 0 ? AnnotationPlace(text, textLength, space) : textLength;
  WriteBytes(&job.writer, text, place);
  WriteBytes(&job.writer, annotation, annotationLength);
  WriteBytes(&job.writer, text + place, textLength - place);
  WriteEnding(job, ending);
  return true;
}

// Where a number line stands: at the top, or after a page break and its
// blank line. When writing, the new number line goes there on a line of
// its own (lineOpen: the line before it still needs its end). An old number
// line there goes, and so does the blank line right after it. A blank line
// follows the new number line whenever anything follows: renderers end the
// number line's HTML block only at a blank line, and would otherwise take
// the page's first line, its heading most often, for more HTML. Answers the
// status of the last read; with Piece, `next` is the line to examine next.
ReadStatus NumberLinePlace(JobState& job, int32_t page, bool write, bool lineOpen, LinePiece* next,
                           ReadStatus status) {
  if (status == ReadStatus::Error) return status;
  if (write) {
    if (lineOpen) WriteText(&job.writer, LineEnding(job));
    WriteNumberLine(job, page);
  }
  if (status == ReadStatus::Piece && IsNumberLine(*next)) {
    status = ReadPiece(&job.reader, next);
    if (status == ReadStatus::Piece && IsEmptyLine(*next)) status = ReadPiece(&job.reader, next);
  }
  if (write && status == ReadStatus::Piece) WriteText(&job.writer, LineEnding(job));
  return status;
}

// A page break and what follows it: the break copied; the empty line after
// it copied, or one added when the next line is not empty; then the number
// line's place.
ReadStatus FollowPageBreak(JobState& job, const LinePiece& pageBreak, int32_t page,
                           LinePiece* next) {
  if (!CopyLine(job, pageBreak)) return ReadStatus::Error;
  ReadStatus status = ReadPiece(&job.reader, next);
  if (status != ReadStatus::Piece) return status;
  if (IsBlankLine(*next)) {
    if (!CopyLine(job, *next)) return ReadStatus::Error;
    status = ReadPiece(&job.reader, next);
  } else {
    WriteText(&job.writer, LineEnding(job));
  }
  // An empty line may end the file without LF ("\r").
  return NumberLinePlace(job, page, job.inserting, job.writer.lastByte != '\n', next, status);
}

PassOutcome PassEnd(const JobState& job, ReadStatus status) {
  return status == ReadStatus::End && !job.writer.failed ? PassOutcome::Done : PassOutcome::Failed;
}

}  // namespace

const char* LineEnding(const JobState& job) { return LineEndingText(job.eolStyle); }

void StartJobWalk(const JobState& job, MarkdownWalk* walk, FrontMatterSpan frontMatter) {
  StartWalk(walk, frontMatter);
  walk->printed = job.frame.numberTop || !job.inserting;
}

int32_t PageAfterBreak(const JobState& job, int32_t page) {
  int64_t body = int64_t{page} - job.frontPages;
  if (body >= 0 && body < kSkipTableSize) page = SaturatingAdd(page, job.skipTable[body]);
  return SaturatingAdd(page, 1);
}

ShownNumbers NumbersOfPage(const JobState& job, int32_t page, int32_t total) {
  bool paren = job.input.formatChoice != 0;
  if (page >= 1 && page <= job.frontPages) return ShownNumbers{page, 0, paren, true};
  return ShownNumbers{SaturatingAdd(page, -int64_t{job.frontPages}),
                      SaturatingAdd(total, -int64_t{job.frontPages}), paren, false};
}

bool CountPages(JobState& job) {
  job.eolStyle = EolStyle::Undetermined;
  job.frontMatter = FrontMatterSpan{0, 0};
  // Whether the document is UTF-8 is seen in the blocks the reader reads.
  Utf8Scan scan;
  StartUtf8Scan(&scan);
  job.reader.scan = &scan;
  bool bom = false;
  FirstLineEnd firstLine;
  StartFirstLineEnd(&firstLine);
  FrontMatterScan frontMatter;
  StartFrontMatter(&frontMatter);
  PageCount count = {job.frame.firstPage, {}, 0, 0};
  StartJobWalk(job, &count.walk, FrontMatterSpan{0, 0});
  int64_t lineNumber = 0;
  // While front matter is open, its lines are also counted as if there were
  // none: front matter that is never closed is none.
  PageCount asText = count;
  LinePiece piece;
  ReadStatus status;
  while ((status = ReadPiece(&job.reader, &piece)) == ReadStatus::Piece) {
    if (!CopyToSpool(job, piece)) return false;
    if (job.eolStyle == EolStyle::Undetermined) {
      if (piece.offset == 0) bom = StartsWithUtf8Bom(piece.data, piece.length);
      TakeFirstLineBytes(&firstLine, piece.data, piece.length);
      if (piece.endsLine) job.eolStyle = EolStyleOf(firstLine);
    }
    if (!piece.startsLine) continue;
    ++lineNumber;
    LinePiece line = AfterByteOrderMark(piece);
    using State = FrontMatterScan::State;
    if (frontMatter.state == State::Start || frontMatter.state == State::Open) {
      FeedFrontMatter(&frontMatter, line);
      if (frontMatter.state == State::Open) CountLine(job, &asText, line, lineNumber);
      if (frontMatter.state != State::None) continue;
    }
    CountLine(job, &count, line, lineNumber);
  }
  job.reader.scan = nullptr;
  if (frontMatter.state == FrontMatterScan::State::Open) count = asText;
  if (frontMatter.state == FrontMatterScan::State::Closed) job.frontMatter = frontMatter.span;
  job.countedEnd = count.page;
  job.nearBreaks = count.nearBreaks;
  job.firstNearBreak = count.firstNearBreak;
  job.utf8 = bom || Utf8ScanValid(scan);
  return status == ReadStatus::End && (job.spool == nullptr || fflush(job.spool) == 0);
}

PassOutcome RewritePass(JobState& job) {
  int32_t page = job.frame.firstPage;
  job.lastPage = page;
  LinePiece line;
  ReadStatus status = ReadPiece(&job.reader, &line);
  if (status != ReadStatus::Piece) return PassEnd(job, status);

  // A byte order mark stays the first bytes; the first line is the rest.
  size_t mark = ByteOrderMarkLength(line);
  if (mark > 0) {
    WriteBytes(&job.writer, line.data, mark);
    line = AfterByteOrderMark(line);
    if (line.length == 0) status = ReadPiece(&job.reader, &line);
    if (status != ReadStatus::Piece) return PassEnd(job, status);  // nothing but the mark
  }
  // Front matter is copied as it is; the top is right after it, so an old
  // number line above it goes, with its empty line. A byte order mark
  // before the front matter's first line becomes the file's first bytes.
  const FrontMatterSpan& frontMatter = job.frontMatter;
  while (status == ReadStatus::Piece && line.offset < frontMatter.start) {
    if (line.offset + line.length > frontMatter.start) {
      size_t before = static_cast<size_t>(frontMatter.start - line.offset);
      WriteBytes(&job.writer, line.data, before);
      line.data += before;
      line.length -= before;
      line.offset += before;
      break;
    }
    status = ReadPiece(&job.reader, &line);
  }
  while (status == ReadStatus::Piece && line.offset < frontMatter.end) {
    if (!CopyLine(job, line)) return PassOutcome::Failed;
    status = ReadPiece(&job.reader, &line);
  }
  bool lineOpen = frontMatter.end > 0 && job.writer.lastByte != '\n';
  status = NumberLinePlace(job, page, job.inserting && job.frame.numberTop, lineOpen, &line, status);

  MarkdownWalk walk;
  StartJobWalk(job, &walk, frontMatter);
  while (status == ReadStatus::Piece && !job.writer.failed) {
    bool read = true;
    switch (WalkLine(&walk, line)) {
      case LineKind::PageBreak:
        page = PageAfterBreak(job, page);
        status = FollowPageBreak(job, line, page, &line);
        continue;  // what follows the break is examined like any other line
      case LineKind::Toc:
        read = CopyLine(job, line);
        page = SaturatingAdd(page, int64_t{job.tocPages} - 1);
        break;
      case LineKind::Heading:
        read = RewriteHeading(job, line, static_cast<size_t>(HeadingSpace(line)), page, job.inserting);
        break;
      case LineKind::Code:
        // Code gets nothing, but loses an annotation earlier versions gave it.
        read = HasOldCodeAnnotation(line)
                   ? RewriteHeading(job, line, static_cast<size_t>(HeadingSpace(line)), page, false)
                   : CopyLine(job, line);
        break;
      case LineKind::Text:
      case LineKind::FrontMatter: read = CopyLine(job, line); break;
    }
    if (!read) return PassOutcome::Failed;
    status = ReadPiece(&job.reader, &line);
  }
  job.lastPage = page;
  return PassEnd(job, status);
}
