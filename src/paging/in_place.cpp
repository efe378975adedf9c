// Rewriting a document in its place: held against other jobs, backed up
// (flushed before the document changes), counted, and its new text put in
// the document's place in one step. A document with several hard links is
// written over in place instead, from its backup, so its links stay.

#include "paging/in_place.h"
#include "paging/job_parts.h"
#include "paging/result_texts.h"

namespace {

// The backup, copied into a scratch file beside its name; it must be the
// whole document. It goes on being written to the disk while the passes
// run, and takes its name (FinishBackup) before the document changes.
bool StartBackup(PagingJob& job) {
  const char* path = job.state.input.markdownPath;
  FileProblem problem = BeginReplacement(job.state.backupPath, ReplaceWay::Rename, &job.backup);
  if (problem != FileProblem::None) {
    if (problem == FileProblem::Denied || problem == FileProblem::NotAFile) {
      RefuseFor(job, problem, job.state.backupPath);
    } else {
      SetResult(job, kWriteFailed, job.state.backupPath);
    }
    return false;
  }
  int64_t copied = 0;
  if (!CopyIntoReplacement(job.document.stream, &job.backup, &copied)) {
    AbandonReplacement(&job.backup);
    SetResult(job, kWriteFailed, job.state.backupPath);
    return false;
  }
  // Someone else wrote the document meanwhile: it is not what was copied.
  if (copied != job.document.size || PathFileSize(path) != job.document.size) {
    AbandonReplacement(&job.backup);
    SetResult(job, kBusyCopy, path, job.state.backupPath);
    return false;
  }
  StartWriteBack(&job.backup);
  return true;
}

// The backup flushed and in its place; nothing to do without one.
bool FinishBackup(PagingJob& job) {
  if (job.backup.stream == nullptr || FinishReplacement(&job.backup)) return true;
  SetResult(job, kWriteFailed, job.state.backupPath);
  return false;
}

// The backup is taken unless the user chose to have none; a document with
// several hard links is rewritten in place and always needs one.
bool BackUpIfAsked(PagingJob& job) {
  const char* path = job.state.input.markdownPath;
  if (job.state.input.noBackup != 0) {
    if (job.document.links <= 1) return true;
    SetResult(job, kLinkedNeedsBackup, path);
    return false;
  }
  if (job.state.input.keepExistingBackup != 0 && FileOpensForReading(job.state.backupPath)) {
    SetResult(job, kBakExists);
    return false;
  }
  // A backup that is the document itself (a link) would be its only copy.
  if (SameExistingFile(path, job.state.backupPath)) {
    SetResult(job, kBusyCopy, path, job.state.backupPath);
    return false;
  }
  return StartBackup(job);
}

// What the passes read: the held document, which stays as it is until its
// new text replaces it, or the backup when the document is written over.
bool OpenInPlaceSource(PagingJob& job) {
  JobState& state = job.state;
  state.source =
      job.replacement.inPlace ? OpenSharedForReading(state.backupPath) : job.document.stream;
  if (job.state.source == nullptr) {
    SetResult(job, kReadFailed, job.state.backupPath);
    return false;
  }
  if (Rewind(job.state.source)) return true;
  SetResult(job, kReadFailed, job.state.input.markdownPath);
  return false;
}

void CloseInPlaceSource(PagingJob& job) {
  if (job.state.source == job.document.stream) job.state.source = nullptr;
  CloseSource(job);
}

JobReport Stop(PagingJob& job, JobReport report) {
  CloseInPlaceSource(job);
  AbandonReplacement(&job.backup);
  AbandonReplacement(&job.replacement);
  LetGo(&job.document);
  return report;
}

// The new text could not be finished. Written in place, the document is
// put back from its backup; otherwise it never changed.
JobReport WritingFailed(PagingJob& job) {
  const char* path = job.state.input.markdownPath;
  CloseInPlaceSource(job);
  bool inPlace = job.replacement.inPlace;
  // The backup is whole: it takes its name as it would have.
  FinishBackup(job);
  AbandonReplacement(&job.replacement);
  LetGo(&job.document);
  if (!inPlace) {
    SetResult(job, kLeftAsItWas, path);
  } else {
    bool restored = CopyFileReplacing(job.state.backupPath, path) == CopyOutcome::Copied;
    if (restored) ClearRewriteMark(path);
    SetResult(job, restored ? kRestored : kKeptInBackup, path, job.state.backupPath);
  }
  return Report(job, JobOutcome::Failed);
}

bool RunPass(PagingJob& job, const InPlacePass* pass) {
  if (pass == nullptr) return RewritePass(job.state) == PassOutcome::Done;
  return pass->rewrite(pass->context, &job.state.reader, &job.state.writer);
}

// With pass null, the numbering jobs' own passes.
JobReport RunInPlace(PagingJob& job, const InPlacePass* pass) {
  const char* path = job.state.input.markdownPath;
  job.backup.stream = nullptr;
  job.backup.marked = false;
  job.backup.scratch[0] = '\0';
  job.replacement.stream = nullptr;
  job.replacement.inPlace = false;
  job.replacement.marked = false;
  job.replacement.scratch[0] = '\0';
  FileProblem held = OpenHeldFile(path, true, &job.document);
  if (held != FileProblem::None) return RefuseFor(job, held, path);
  // Its backup is then the only whole copy: nothing may replace it.
  if (RewriteWasStopped(path)) return Stop(job, Refuse(job, kStoppedRewrite, path));
  RemoveLeftScratchFiles(path);
  RemoveLeftScratchFiles(job.state.backupPath);
  if (!BackUpIfAsked(job)) return Stop(job, Report(job, JobOutcome::Refused));
  // Written in place, the document is read from its backup, which must be
  // on the disk first, and is held by the writing itself.
  if (job.document.links > 1) {
    if (!FinishBackup(job)) return Stop(job, Report(job, JobOutcome::Refused));
    EndHoldBeforeReplacing(&job.document);
  }
  FileProblem begun = BeginReplacement(path, ReplaceWay::InPlaceWhenLinked, &job.replacement);
  if (begun != FileProblem::None) return Stop(job, RefuseFor(job, begun, path));
  if (!OpenInPlaceSource(job)) return Stop(job, Report(job, JobOutcome::Refused));
  if (pass == nullptr) {
    if (!Count(job)) return Stop(job, Refuse(job, kReadFailed, path));
    if (job.state.inserting && !TakeHead(job)) return Stop(job, Report(job, JobOutcome::Refused));
  } else {
    job.state.pageTotal = pass->total;
  }
  if (!RestartSource(job)) return WritingFailed(job);
  StartWriting(&job.state.writer, ReplacementSink(job, &job.replacement), job.writeBuffer,
               kWriteBufferSize);
  if (!RunPass(job, pass) || !FlushWriting(&job.state.writer)) return WritingFailed(job);
  CloseInPlaceSource(job);
  if (!FinishBackup(job)) return Stop(job, Report(job, JobOutcome::Refused));
  EndHoldBeforeReplacing(&job.document);
  bool finished = FinishReplacement(&job.replacement);
  if (!finished) return WritingFailed(job);
  LetGo(&job.document);
  return Done(job);
}

}  // namespace

JobReport RewriteInPlace(PagingJob& job, const JobInput& input, bool inserting,
                         NumberingFrame frame) {
  BeginPagingJob(job, input, inserting, frame);
  if ((inserting && !PrepareTexts(job)) || !DeriveBackupPath(job, input.markdownPath)) {
    return Report(job, JobOutcome::Refused);
  }
  return RunInPlace(job, nullptr);
}

JobReport RewriteInPlaceWith(const JobInput& input, const InPlacePass& pass) {
  PagingJob& job = PagingJobStorage();
  BeginPagingJob(job, input, false, SingleDocument(input));
  if (!DeriveBackupPath(job, input.markdownPath)) return Report(job, JobOutcome::Refused);
  return RunInPlace(job, &pass);
}

void InsertPageNumbers(const JobInput& input, JobEnding ending, void* context) {
  ending(context, RewriteInPlace(PagingJobStorage(), input, true, SingleDocument(input)));
}

void RemovePageNumbers(const JobInput& input, JobEnding ending, void* context) {
  ending(context, RewriteInPlace(PagingJobStorage(), input, false, SingleDocument(input)));
}
