// The new text going elsewhere than over the document: to a file, which is
// replaced safely (a device or a pipe is written straight through), or to
// standard output. The document is left as it is and no backup is made.
#include <string.h>

#include "paging/job_parts.h"
#include "paging/result_texts.h"

namespace {

// Runs the rewrite pass and flushes the writer; on standard output success also needs stdout's own
// flush, while a replacement file is put in place only when all was written and abandoned
// otherwise.
bool FinishOutput(PagingJob& job, FILE* file) {
  bool written = RewritePass(job.state) == PassOutcome::Done && FlushWriting(&job.state.writer);
  if (file == stdout) return fflush(stdout) == 0 && written;
  if (written) return FinishReplacement(&job.output);
  AbandonReplacement(&job.output);
  return false;
}

// Denied access and not-a-file get their own texts about the output path; any other problem is
// told as a failed write.
JobReport RefuseOutput(PagingJob& job, FileProblem problem, const char* outputPath) {
  if (problem == FileProblem::Denied || problem == FileProblem::NotAFile) {
    return RefuseFor(job, problem, outputPath);
  }
  return Refuse(job, kWriteFailed, outputPath);
}

// Order matters: pages are counted over the source first, the head is taken only when inserting,
// then the output is opened, and only then is the source read again for the rewrite. An output of
// "-" means standard output.
JobReport RunToOutput(PagingJob& job, const char* outputPath) {
  const char* source = job.state.input.markdownPath;
  if (!OpenPlainSource(job, source)) return Report(job, JobOutcome::Refused);
  if (!Count(job)) {
    CloseSource(job);
    return Refuse(job, kReadFailed, InputName(source));
  }
  if (job.state.inserting && !TakeHead(job)) {
    CloseSource(job);
    return Report(job, JobOutcome::Refused);
  }
  FILE* stream = stdout;
  if (strcmp(outputPath, "-") != 0) {
    // A path as long as kPathBufferSize or longer leaves no room for its terminating zero, so it
    // is refused before any file is touched.
    if (strlen(outputPath) > kPathBufferSize - 1) {
      CloseSource(job);
      return Refuse(job, kTooLong);
    }
    FileProblem problem = BeginReplacement(outputPath, ReplaceWay::ThroughOtherKinds, &job.output);
    if (problem != FileProblem::None) {
      CloseSource(job);
      return RefuseOutput(job, problem, outputPath);
    }
    stream = job.output.stream;
  }
  ByteSink sink = stream == stdout ? FileSink(stdout) : ReplacementSink(job, &job.output);
  StartWriting(&job.state.writer, sink, job.writeBuffer, kWriteBufferSize);
  // Count has already read the source through, so the rewrite pass can only run once RestartSource
  // succeeds.
  bool written = RestartSource(job) && FinishOutput(job, stream);
  if (!written && stream != stdout) AbandonReplacement(&job.output);
  CloseSource(job);
  if (!written) return Refuse(job, kWriteFailed, OutputName(outputPath));
  return Done(job);
}

}  // namespace

// Only inserting needs the prepared texts; on every path the report goes to ending with context.
void RewriteToOutput(RewriteKind kind, const JobInput& input, const char* outputPath,
                     JobEnding ending, void* context) {
  bool inserting = kind == RewriteKind::Insert;
  PagingJob& job = PagingJobStorage();
  BeginPagingJob(job, input, inserting, SingleDocument(input));
  if (inserting && !PrepareTexts(job)) {
    ending(context, Report(job, JobOutcome::Refused));
    return;
  }
  ending(context, RunToOutput(job, outputPath));
}
