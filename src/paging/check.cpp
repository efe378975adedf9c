// Check: the new text compared with the document byte for byte instead of
// written, so nothing changes; reads the document once when it can.
#include <string.h>

#include "common/numbers.h"
#include "common/utf8.h"
#include "paging/job_parts.h"
#include "paging/result_texts.h"

namespace {

// Once a difference is found, the rest is only counted: a check reports
// the document's whole page total either way.
bool CompareWrite(void* context, const char* data, size_t length) {
  Comparison& c = *static_cast<Comparison*>(context);
  if (c.differs) return true;
  if (c.position + length > c.size) {
    c.differs = true;
    return true;
  }
  while (length > 0) {
    if (c.position < c.windowStart || c.position >= c.windowStart + c.windowLength) {
      uint64_t left = c.size - c.position;
      c.windowLength = left < sizeof c.window ? static_cast<size_t>(left) : sizeof c.window;
      c.windowStart = c.position;
      if (!ReadAt(c.source, c.windowStart, c.window, c.windowLength)) return false;
    }
    size_t at = static_cast<size_t>(c.position - c.windowStart);
    size_t chunk = c.windowLength - at < length ? c.windowLength - at : length;
    if (memcmp(c.window + at, data, chunk) != 0) {
      c.differs = true;
      return true;
    }
    data += chunk;
    length -= chunk;
    c.position += chunk;
  }
  return true;
}

// Bytes copied from the source to where they already stand are equal.
bool CompareCopy(void* context, const char* data, size_t length, uint64_t sourceOffset,
                 uint64_t outputOffset) {
  Comparison& c = *static_cast<Comparison*>(context);
  if (c.differs) return true;
  if (sourceOffset == outputOffset) {
    c.position += length;
    return true;
  }
  return CompareWrite(context, data, length);
}

// The total shown by the number line that stands in the source where the
// comparison has got to; 0 when there is none.
int32_t TotalShownInSource(const Comparison& c) {
  char text[kHeadSize + 64];
  uint64_t left = c.position < c.size ? c.size - c.position : 0;
  size_t length = left < sizeof text ? static_cast<size_t>(left) : sizeof text;
  if (!ReadAt(c.source, c.position, text, length)) return 0;
  const char* lf = static_cast<const char*>(memchr(text, '\n', length));
  size_t lineLength = lf != nullptr ? static_cast<size_t>(lf - text) + 1 : length;
  LinePiece line = {text, lineLength, true, lf != nullptr || length == left, c.position};
  NumberLineParts parts;
  return ParseNumberLine(line, &parts) ? parts.total : 0;
}

// The document's first line, read without a pass of its own: the line
// ending the job adds, whether it starts with a byte order mark, and
// whether front matter may follow (it opens it, or is an old number line
// that may stand above it).
bool TakeFirstLine(PagingJob& job, bool* bom, bool* frontMatter) {
  FILE* file = job.comparison.source;
  const uint64_t size = job.comparison.size;
  char block[4096];
  uint64_t at = 0;
  FirstLineEnd end;
  StartFirstLineEnd(&end);
  *bom = false;
  *frontMatter = false;
  for (;;) {
    size_t length = size - at < sizeof block ? static_cast<size_t>(size - at) : sizeof block;
    if (length == 0) break;
    if (!ReadAt(file, at, block, length)) return false;
    const char* lf = static_cast<const char*>(memchr(block, '\n', length));
    size_t lineLength = lf != nullptr ? static_cast<size_t>(lf - block) + 1 : length;
    if (at == 0) {
      *bom = StartsWithUtf8Bom(block, length);
      LinePiece first = {block, lineLength, true, lf != nullptr || length == size, 0};
      // Front matter may also stand below an old number line.
      LinePiece line = AfterByteOrderMark(first);
      *frontMatter = IsFrontMatterOpener(line) || IsNumberLine(line);
    }
    TakeFirstLineBytes(&end, block, lineLength);
    if (lf != nullptr) break;
    at += length;
  }
  job.state.eolStyle = EolStyleOf(end);
  return true;
}

JobReport RunComparison(PagingJob& job) {
  JobState& state = job.state;
  Comparison& comparison = job.comparison;
  const char* path = state.input.markdownPath;
  if (!OpenSource(job, path)) return Report(job, JobOutcome::Refused);
  comparison.source = OpenSharedForReading(path);
  int64_t size = comparison.source != nullptr ? OpenFileSize(comparison.source) : -1;
  if (size < 0) {
    if (comparison.source != nullptr) fclose(comparison.source);
    CloseSource(job);
    return Refuse(job, kReadFailed, path);
  }
  comparison.size = static_cast<uint64_t>(size);
  comparison.position = 0;
  comparison.windowStart = 0;
  comparison.windowLength = 0;
  comparison.differs = false;
  state.comparison = &comparison;
  bool bom = false;
  bool frontMatter = false;
  bool ready = TakeFirstLine(job, &bom, &frontMatter);
  // Where front matter ends takes the counting pass to know.
  // A front page's line shows no total to take.
  bool onePass = ready && HeadsAgree(job.heads) && !frontMatter && state.frontPages == 0;
  Utf8Scan scan;
  StartUtf8Scan(&scan);
  if (onePass) {
    state.head = &job.heads.utf8;
    state.pageTotal = state.frame.bookTotal;
    state.totalFromDocument = state.frame.bookTotal == 0;
    StartReading(&state.reader, state.source, job.readBuffer, kReadBufferSize, kPieceLimit);
    state.reader.scan = &scan;
  } else {
    ready = ready && Count(job) && RestartSource(job);
    if (ready && !TakeHead(job)) {
      fclose(comparison.source);
      CloseSource(job);
      return Report(job, JobOutcome::Refused);
    }
  }
  ByteSink sink = {CompareWrite, CompareCopy, &comparison};
  // No buffer: every byte reaches the comparison as it is written.
  StartWriting(&state.writer, sink, job.writeBuffer, 0);
  bool compared = ready && RewritePass(state) == PassOutcome::Done;
  fclose(comparison.source);
  CloseSource(job);
  if (!compared) return Refuse(job, kReadFailed, path);
  if (onePass) {
    state.utf8 = bom || Utf8ScanValid(scan);
    if (state.totalTaken && state.pageTotal != state.lastPage) comparison.differs = true;
    state.pageTotal = state.frame.bookTotal != 0 ? state.frame.bookTotal : state.lastPage;
  }
  JobReport report = Done(job);
  report.differs = comparison.differs || comparison.position != comparison.size;
  return report;
}

}  // namespace

JobReport CheckDocument(PagingJob& job, const JobInput& input, NumberingFrame frame) {
  BeginPagingJob(job, input, true, frame);
  if (!PrepareTexts(job) || !DeriveBackupPath(job, input.markdownPath)) {
    return Report(job, JobOutcome::Refused);
  }
  return RunComparison(job);
}

int32_t TotalForNumberLine(JobState& state) {
  if (state.totalFromDocument && !state.totalTaken) {
    state.pageTotal = state.comparison != nullptr ? TotalShownInSource(*state.comparison) : 0;
    state.totalTaken = true;
  }
  return state.pageTotal;
}

void CheckPageNumbers(const JobInput& input, JobEnding ending, void* context) {
  ending(context, CheckDocument(PagingJobStorage(), input, SingleDocument(input)));
}
