// The job's start and result, and what its passes read: the document, or
// standard input kept in a scratch file for the second pass.
#include <errno.h>
#include <string.h>

#include "common/numbers.h"
#include "paging/job_parts.h"
#include "paging/result_texts.h"

namespace {

// The new text of a replaced file is asked every few MiB to go on to the
// disk, so the flush at the end is short.
constexpr size_t kWriteBackStep = 16u << 20;

// This is the ByteSink callback; context is the job's WriteBack. A short write fails the whole
// pass, and the problem is left in the replacement, where the refusal text is later read from. The
// counter is set back to 0 rather than carrying the excess, so with 1 MiB writes, write-back
// starts after every 16th one.
bool WriteToReplacement(void* context, const char* data, size_t length) {
  WriteBack& w = *static_cast<WriteBack*>(context);
  Replacement* r = w.replacement;
  if (fwrite(data, 1, length, r->stream) != length) {
    r->problem = IsDiskFull(errno) ? FileProblem::Full : FileProblem::Failed;
    return false;
  }
  w.sinceWriteBack += length;
  if (w.sinceWriteBack >= kWriteBackStep) {
    StartWriteBack(r);
    w.sinceWriteBack = 0;
  }
  return true;
}

}  // namespace

// Both strings are always passed. A format that uses fewer of them ignores the rest, and snprintf
// cuts an over-long result to the buffer.
void SetResult(PagingJob& job, const char* format, const char* first, const char* second) {
  snprintf(job.resultText, sizeof job.resultText, format, first, second);
}

// The report holds a pointer to job.resultText, not a copy, so the text is only good until the
// shared job storage is used again.
JobReport Report(PagingJob& job, JobOutcome outcome) {
  const JobState& state = job.state;
  JobReport report = {outcome,     job.resultText, state.pageTotal,  state.lastPage,
                      state.utf8,  false,          state.nearBreaks, state.firstNearBreak};
  return report;
}

JobReport Refuse(PagingJob& job, const char* format, const char* first, const char* second) {
  SetResult(job, format, first, second);
  return Report(job, JobOutcome::Refused);
}

// Front pages are capped at the total. With a total of 3 and 5 front pages the text shows 3 and 0;
// with a total of 10 and 2 front pages it shows 2 and 8.
JobReport Done(PagingJob& job) {
  const JobState& state = job.state;
  if (state.frontPages == 0) {
    snprintf(job.resultText, sizeof job.resultText, kTotal, state.pageTotal);
  } else {
    int32_t front = state.pageTotal < state.frontPages ? state.pageTotal : state.frontPages;
    snprintf(job.resultText, sizeof job.resultText, kTotalWithFront, state.pageTotal, front,
             state.pageTotal - front);
  }
  return Report(job, JobOutcome::Done);
}

JobReport RefuseFor(PagingJob& job, FileProblem problem, const char* path) {
  return Refuse(job, FileProblemText(problem, false), path);
}

// TooLong falls out of the switch to the refusal after it.
bool PrepareTexts(PagingJob& job) {
  switch (PrepareHeads(job.state.input, &job.heads)) {
    case HeadTexts::Ready: return true;
    case HeadTexts::LineBreak: SetResult(job, kLineBreak); return false;
    case HeadTexts::TooLong: break;
  }
  SetResult(job, kTextTooLong);
  return false;
}

// This needs state.utf8, so it runs only after the counting pass. A refusal that names a text,
// such as "colour", fills the format with that name and then the path; otherwise only the path is
// used. A null head from SelectHead means the chosen head's texts do not fit.
bool TakeHead(PagingJob& job) {
  TextsRefusal refusal = TextsRefusedByDocument(job.state);
  if (refusal.format != nullptr) {
    const char* path = job.state.input.markdownPath;
    if (refusal.what != nullptr) {
      SetResult(job, refusal.format, refusal.what, path);
    } else {
      SetResult(job, refusal.format, path);
    }
    return false;
  }
  job.state.head = SelectHead(job.heads, job.state.utf8);
  if (job.state.head != nullptr) return true;
  SetResult(job, kTextTooLong);
  return false;
}

// Every job uses the same storage, so each field is reset here and nothing is carried over from
// the job before. The head points at the UTF-8 head until TakeHead picks one.
void BeginPagingJob(PagingJob& job, const JobInput& input, bool inserting, NumberingFrame frame) {
  JobState& state = job.state;
  state.input = input;
  state.inserting = inserting;
  state.frame = frame;
  state.tocPages = ReadTocPages(input.tocPageCount);
  state.frontPages = ReadFrontPages(input.frontPages);
  FillSkipTable(input.skipPages, state.skipTable);
  state.backupPath[0] = '\0';
  state.head = &job.heads.utf8;
  state.pageTotal = 0;
  state.countedEnd = 0;
  state.lastPage = 0;
  state.utf8 = false;
  state.nearBreaks = 0;
  state.firstNearBreak = 0;
  state.frontMatter = FrontMatterSpan{0, 0};
  state.totalFromDocument = false;
  state.totalTaken = false;
  state.source = nullptr;
  state.spool = nullptr;
  state.comparison = nullptr;
  job.resultText[0] = '\0';
}

NumberingFrame SingleDocument(const JobInput& input) {
  NumberingFrame frame = {1, input.numberFirstPage != 0, 0};
  return frame;
}

bool DeriveBackupPath(PagingJob& job, const char* markdownPath) {
  char* backupPath = job.state.backupPath;
  switch (MakeBackupPath(markdownPath, job.state.input.anyName != 0, backupPath, sizeof job.state.backupPath)) {
    case BackupName::Made: return true;
    case BackupName::NoMdFile: SetResult(job, kNoMdFile); return false;
    case BackupName::TooLong: break;
  }
  SetResult(job, kTooLong);
  return false;
}

// When held is given, *held and the source share one stream, so it is closed only once, through
// the source.
bool OpenSource(PagingJob& job, const char* path, HeldFile* held) {
  HeldFile file;
  FileProblem problem = OpenHeldFile(path, false, &file);
  if (problem != FileProblem::None) {
    RefuseFor(job, problem, path);
    return false;
  }
  job.state.source = file.stream;
  if (held != nullptr) *held = file;
  return true;
}

// "-" is standard input, which cannot be rewound; the scratch file keeps its bytes so the second
// pass can read them again.
bool OpenPlainSource(PagingJob& job, const char* path) {
  if (strcmp(path, "-") != 0) return OpenSource(job, path);
  job.state.source = stdin;
  job.state.spool = OpenScratchFile(job.spoolBuffer, sizeof job.spoolBuffer);
  if (job.state.spool != nullptr) return true;
  SetResult(job, kReadFailed, "standard input");
  return false;
}

// Standard input is never closed; both pointers are cleared so a second call does nothing.
void CloseSource(PagingJob& job) {
  JobState& state = job.state;
  if (state.source != nullptr && state.source != stdin) fclose(state.source);
  if (state.spool != nullptr) fclose(state.spool);
  state.source = nullptr;
  state.spool = nullptr;
}

// A book's own total wins over the pages counted in this document.
bool Count(PagingJob& job) {
  JobState& state = job.state;
  StartReading(&state.reader, state.source, job.readBuffer, kReadBufferSize, kPieceLimit);
  if (!CountPages(state)) return false;
  state.pageTotal = state.frame.bookTotal != 0 ? state.frame.bookTotal : state.countedEnd;
  return true;
}

// When there is a scratch file it is read instead of the source, which for standard input is
// already used up.
bool RestartSource(PagingJob& job) {
  JobState& state = job.state;
  FILE* from = state.spool != nullptr ? state.spool : state.source;
  if (!Rewind(from)) return false;
  StartReading(&state.reader, from, job.readBuffer, kReadBufferSize, kPieceLimit);
  return true;
}

ByteSink ReplacementSink(PagingJob& job, Replacement* r) {
  job.writeBack = WriteBack{r, 0};
  ByteSink sink = {WriteToReplacement, nullptr, &job.writeBack};
  return sink;
}

// "-" is reported by name as a stream, not as a path.
const char* InputName(const char* path) {
  return strcmp(path, "-") == 0 ? "standard input" : path;
}

const char* OutputName(const char* path) {
  return strcmp(path, "-") == 0 ? "standard output" : path;
}
