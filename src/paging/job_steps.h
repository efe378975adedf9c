// What the numbering passes share: a job's state (JobState), the counting
// pass and the rewriting pass. Private to paging/, but for kPieceLimit and
// the sizes of a job's texts, which verify and the fuzzer read by too.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "paging/jobs.h"
#include "paging/line_reader.h"
#include "paging/line_writer.h"
#include "paging/line_rules.h"
#include "paging/number_head.h"
#include "paging/skip_table.h"

constexpr size_t kPieceLimit = 199999;      // the longest piece a read hands out
constexpr size_t kPathBufferSize = kJobPathSize;  // 1003 bytes of path and the NUL
constexpr size_t kResultSize = 32000;

// Where a document's page numbers start, and what total they show.
struct NumberingFrame {
  int32_t firstPage;  // the page the document starts on
  bool numberTop;     // a number line before the first line
  int32_t bookTotal;  // the total to show; 0: the document's own count
};

// A check's comparison of the new text with the document (check.cpp).
struct Comparison;

struct JobState {
  JobInput input;
  bool inserting;
  NumberingFrame frame;
  int32_t tocPages;
  int32_t frontPages;  // pages 1 to frontPages are front matter
  int8_t skipTable[kSkipTableSize];
  char backupPath[kPathBufferSize];
  const NumberHead* head;  // the head for this document's encoding
  int32_t pageTotal;       // the total the number lines show
  int32_t countedEnd;      // the last page the counting pass reached
  int32_t lastPage;        // the last page the rewriting pass reached
  EolStyle eolStyle;
  FrontMatterSpan frontMatter;  // the document's front matter; empty: none
  bool utf8;               // the document is UTF-8
  int32_t nearBreaks;      // lines that look like page breaks but are not
  int64_t firstNearBreak;  // the first one's line number, from 1
  bool totalFromDocument;  // a check reading the document once: see TotalForNumberLine
  bool totalTaken;
  FILE* source;            // what the passes read
  FILE* spool;             // when reading standard input: where it is kept for the second pass
  LineReader reader;
  LineWriter writer;
  Comparison* comparison;  // while a check compares; null otherwise
  // A heading rebuilt without its annotation, with the tail that followed
  // the annotation joined back.
  char joinedHeading[kPieceLimit];
};

// The line ending the job adds, by the document's first line.
const char* LineEnding(const JobState& job);

// The page after a page break that ends `page`: the skip list leaves the
// numbers it names out after the page they follow. Its numbers are the
// body's, the ones the reader sees; front matter skips nothing.
int32_t PageAfterBreak(const JobState& job, int32_t page);

// A walk over the document from the line after the top: a number line
// written there (or, when taking numbers out, one that may stand there)
// is printed before what follows.
void StartJobWalk(const JobState& job, MarkdownWalk* walk, FrontMatterSpan frontMatter);

// What the number line of `page` shows, with `total` the document's (or
// book's) last page: a page of front matter its roman numeral; a page of
// the body its number and the body's total, counted after the front
// matter.
ShownNumbers NumbersOfPage(const JobState& job, int32_t page, int32_t total);

// The counting pass over job.source from its start: the page the
// document ends on (from frame.firstPage), its line ending, whether it is
// UTF-8 and where its front matter ends. With job.spool set, every byte read is also kept there. False
// when a read fails.
bool CountPages(JobState& job);

// The total a number line shows: job.pageTotal; or, while a check reads
// the document only once, the total that the document's own number line
// at that place shows, taken at the first number line and checked against
// the count at the end.
int32_t TotalForNumberLine(JobState& job);

enum class PassOutcome { Done, Failed };

// The rewriting pass over job.source from its start into job.writer.
PassOutcome RewritePass(JobState& job);

// Whether the number line's texts can be written into the document the
// counting pass has seen: a null format when they can, else the refusal,
// which the job words: its format names the text `what` (when not null)
// and then the document.
struct TextsRefusal {
  const char* format;
  const char* what;
};
TextsRefusal TextsRefusedByDocument(const JobState& state);
