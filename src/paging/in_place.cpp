// Rewriting a document in its place: held against other jobs, backed up
// (flushed before the document changes), counted, and its new text put in
// the document's place in one step. A document with several hard links is
// written over in place instead, from its backup, so its links stay.

#include <string.h>

#include "paging/in_place.h"
#include "paging/job_parts.h"
#include "paging/result_texts.h"

namespace {

void SetReplacementResult(PagingJob& job, const Replacement& r, const char* path) {
  FormReplacementResult(job.resultText, sizeof job.resultText, r, path, job.state.input.markdownPath);
}

// The backup, copied into a scratch file beside its name; it must be the
// whole document. It goes on being written to the disk while the passes
// run, and takes its name (FinishBackup) before the document changes. It
// is made new, never through a link, and no more open than the document.
bool StartBackup(PagingJob& job) {
  const char* path = job.state.input.markdownPath;
  const char* backupPath = job.state.backupPath;
  if (BeginReplacement(backupPath, ReplaceWay::Backup, &job.backup, &job.document) != FileProblem::None) {
    SetReplacementResult(job, job.backup, backupPath);
    return false;
  }
  int64_t copied = 0;
  if (!CopyIntoReplacement(job.document.stream, &job.backup, &copied)) {
    AbandonReplacement(&job.backup);
    SetReplacementResult(job, job.backup, backupPath);
    return false;
  }
  // Another program wrote the document meanwhile: it is not what was copied.
  if (copied != job.document.size || !HeldFileUnchanged(&job.document, path)) {
    AbandonReplacement(&job.backup);
    SetResult(job, kChanged, path);
    return false;
  }
  StartWriteBack(&job.backup);
  return true;
}

// The backup flushed and in its place; nothing to do without one.
bool FinishBackup(PagingJob& job) {
  if (job.backup.stream == nullptr || FinishReplacement(&job.backup)) return true;
  SetReplacementResult(job, job.backup, job.state.backupPath);
  return false;
}

// The Markdown names whose backup is the same file as ours: a document
// beside it with one of these would share it.
const char* const kMarkdownExtensions[] = {".md", ".mdx", ".mdown", ".mdwn", ".mdtxt", ".mdtext"};

// Another document beside path whose backup name is ours, into other;
// looks at those few names only, never at the whole folder.
bool SharesBackup(const char* path, char* other, size_t size) {
  const char* dot = strrchr(OwnName(path), '.');
  if (dot == nullptr) return false;
  int stem = static_cast<int>(dot - path);
  for (const char* extension : kMarkdownExtensions) {
    if (strcmp(dot, extension) == 0) continue;
    int written = snprintf(other, size, "%.*s%s", stem, path, extension);
    if (written > 0 && static_cast<size_t>(written) < size && SomethingIsAt(other)) return true;
  }
  return false;
}

// The backup rules: taken unless the user chose to have none, and then a
// file of its own; a document with several hard links is rewritten in
// place and always needs one.
bool BackupAllowsRewrite(PagingJob& job, const HeldFile& held) {
  const char* path = job.state.input.markdownPath;
  const char* backupPath = job.state.backupPath;
  if (job.state.input.noBackup != 0) {
    if (held.links <= 1) return true;
    SetResult(job, kLinkedNeedsBackup, path);
    return false;
  }
  if (job.state.input.keepExistingBackup != 0 && FileOpensForReading(backupPath)) {
    SetResult(job, kBakExists);
    return false;
  }
  // A backup that is the document itself (a link) would be its only copy.
  if (SameExistingFile(path, backupPath)) {
    SetResult(job, kBackupIsDocument, path, backupPath);
    return false;
  }
  char other[kPathBufferSize + 16];
  if (SharesBackup(path, other, sizeof other)) {
    SetResult(job, kSharedBackup, path, other);
    return false;
  }
  return true;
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
    SetResult(job, NotReplacedText(job.replacement.problem), path);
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
  job.backup.folder = -1;
  job.backup.scratch[0] = '\0';
  job.replacement.stream = nullptr;
  job.replacement.inPlace = false;
  job.replacement.marked = false;
  job.replacement.folder = -1;
  job.replacement.scratch[0] = '\0';
  job.state.source = nullptr;
  if (!MayRewrite(job, path, &job.document)) return Stop(job, Report(job, JobOutcome::Refused));
  if (job.state.input.noBackup == 0 && !StartBackup(job)) return Stop(job, Report(job, JobOutcome::Refused));
  // Written in place, the document is read from its backup, which must be
  // on the disk first, and is held by the writing itself.
  if (job.document.links > 1) {
    if (!FinishBackup(job)) return Stop(job, Report(job, JobOutcome::Refused));
    EndHoldBeforeReplacing(&job.document);
  }
  if (BeginReplacement(path, ReplaceWay::InPlaceWhenLinked, &job.replacement, &job.document) != FileProblem::None) {
    SetReplacementResult(job, job.replacement, path);
    return Stop(job, Report(job, JobOutcome::Refused));
  }
  job.replacement.folderFlushLater = job.state.input.manyDocuments != 0;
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
  if (job.state.input.manyDocuments != 0 && !job.replacement.inPlace && PutOffDocument(job, ManyDocumentsStorage())) {
    return Done(job);
  }
  if (!FinishBackup(job)) return Stop(job, Report(job, JobOutcome::Refused));
  EndHoldBeforeReplacing(&job.document);
  bool finished = FinishReplacement(&job.replacement);
  if (!finished) return WritingFailed(job);
  LetGo(&job.document);
  return Done(job);
}

}  // namespace

// One routine for every job that rewrites a document (Execute, Delete,
// verify --fix, each chapter of a book): the document held (a file, ours
// to write, in a folder we may write), no stopped rewrite, the backup's
// rules.
bool MayRewrite(PagingJob& job, const char* path, HeldFile* held) {
  FileProblem problem = OpenHeldFile(path, true, held);
  if (problem == FileProblem::None && !FolderIsWritable(path)) problem = FileProblem::Denied;
  if (problem != FileProblem::None) {
    LetGo(held);
    SetResult(job, FileProblemText(problem, false), path);
    return false;
  }
  // Its backup is then the only whole copy: nothing may replace it.
  bool allowed = !RewriteWasStopped(path);
  if (!allowed) SetResult(job, kStoppedRewrite, path);
  allowed = allowed && BackupAllowsRewrite(job, *held);
  if (!allowed) LetGo(held);
  return allowed;
}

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

namespace {

void RewriteDocument(const JobInput& input, bool inserting, JobEnding ending, void* context) {
  if (input.manyDocuments != 0) MakeRoomForWaitingJob(ManyDocumentsStorage());
  EndJob(input, RewriteInPlace(PagingJobStorage(), input, inserting, SingleDocument(input)), ending, context);
}

}  // namespace

void InsertPageNumbers(const JobInput& input, JobEnding ending, void* context) {
  RewriteDocument(input, true, ending, context);
}

void RemovePageNumbers(const JobInput& input, JobEnding ending, void* context) {
  RewriteDocument(input, false, ending, context);
}
