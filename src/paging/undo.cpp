// Restoring the Markdown file from its backup. Unlike the rewriting jobs it
// accepts any extension and looks into neither file. The document is held
// against other jobs and replaced as every job replaces a file.
#include <stdio.h>
#include <string.h>

#include "files/file_ops.h"
#include "paging/job_parts.h"
#include "paging/result_texts.h"

namespace {

// The document may be missing (Undo brings it back); any other problem
// with it refuses.
FileProblem HoldDocument(UndoJob& job, const char* path) {
  FileProblem problem = OpenHeldFile(path, true, &job.document);
  return problem == FileProblem::Missing && FileIsMissing(path) ? FileProblem::None : problem;
}

const char* RefusalFor(FileProblem problem) {
  switch (problem) {
    case FileProblem::Busy: return kBusyOpen;
    case FileProblem::Denied: return kDenied;
    case FileProblem::NotAFile: return kNotAFile;
    default: return kReadFailed;
  }
}

// The backup's bytes in the document's place; false with the text set.
bool Restore(UndoJob& job, const char* markdownPath) {
  FileProblem problem = OpenHeldFile(job.backupPath, false, &job.backup);
  if (problem == FileProblem::Missing) {
    snprintf(job.resultText, sizeof job.resultText, kNoBakFile);
    return false;
  }
  if (problem != FileProblem::None) {
    snprintf(job.resultText, sizeof job.resultText, RefusalFor(problem), job.backupPath);
    return false;
  }
  if (job.document.links > 1) EndHoldBeforeReplacing(&job.document);
  problem = BeginReplacement(markdownPath, ReplaceWay::InPlaceWhenLinked, &job.replacement);
  if (problem != FileProblem::None) {
    snprintf(job.resultText, sizeof job.resultText, RefusalFor(problem), markdownPath);
    if (problem == FileProblem::Failed) {
      snprintf(job.resultText, sizeof job.resultText, kWriteFailed, markdownPath);
    }
    LetGo(&job.backup);
    return false;
  }
  int64_t copied = 0;
  bool ok = CopyIntoReplacement(job.backup.stream, &job.replacement, &copied) &&
            copied == job.backup.size;
  LetGo(&job.backup);
  EndHoldBeforeReplacing(&job.document);
  if (!ok) AbandonReplacement(&job.replacement);
  if (!ok || !FinishReplacement(&job.replacement)) {
    snprintf(job.resultText, sizeof job.resultText, kWriteFailed, markdownPath);
    return false;
  }
  return true;
}

}  // namespace

void UndoFromBackup(const JobInput& input, JobEnding ending, void* context) {
  UndoJob& job = UndoJobStorage();
  const char* markdownPath = input.markdownPath;
  JobReport report = {JobOutcome::Refused, job.resultText, 0, 0, false, false};
  FileProblem problem = FileProblem::None;
  BackupName name = MakeBackupPath(markdownPath, true, job.backupPath, sizeof job.backupPath);
  if (name != BackupName::Made) {
    snprintf(job.resultText, sizeof job.resultText, kTooLong);
  } else if ((problem = HoldDocument(job, markdownPath)) != FileProblem::None) {
    snprintf(job.resultText, sizeof job.resultText, RefusalFor(problem), markdownPath);
  } else {
    RemoveLeftScratchFiles(markdownPath);
    if (Restore(job, markdownPath)) {
      ClearRewriteMark(markdownPath);  // whole again, whatever stopped before
      snprintf(job.resultText, sizeof job.resultText, kDoneUndo);
      report.outcome = JobOutcome::Done;
    }
  }
  LetGo(&job.document);
  ending(context, report);
}
