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

void SetRefusal(UndoJob& job, FileProblem problem, bool writing, const char* path) {
  snprintf(job.resultText, sizeof job.resultText, FileProblemText(problem, writing), path);
}

// The backup's bytes in the document's place; false with the text set.
// The backup is read only as a file of its own, never through a link; a
// document Undo brings back is no more open than its backup.
bool Restore(UndoJob& job, const char* markdownPath) {
  FileProblem problem = OpenOwnFile(job.backupPath, &job.backup);
  if (problem == FileProblem::Missing) {
    snprintf(job.resultText, sizeof job.resultText, kNoBakFile);
    return false;
  }
  if (problem != FileProblem::None) {
    SetRefusal(job, problem, false, job.backupPath);
    return false;
  }
  // An existing document must still be as it was held; a missing one is
  // made with its backup's permission bits.
  const HeldFile* origin = job.document.stream != nullptr ? &job.document : &job.backup;
  if (job.document.links > 1) EndHoldBeforeReplacing(&job.document);
  if (BeginReplacement(markdownPath, ReplaceWay::InPlaceWhenLinked, &job.replacement, origin) !=
      FileProblem::None) {
    SetRefusal(job, job.replacement.problem, true, ProblemPath(job.replacement, markdownPath));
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
    SetRefusal(job, job.replacement.problem, true, markdownPath);
    return false;
  }
  return true;
}

}  // namespace

void UndoFromBackup(const JobInput& input, JobEnding ending, void* context) {
  UndoJob& job = UndoJobStorage();
  const char* markdownPath = input.markdownPath;
  JobReport report = {JobOutcome::Refused, job.resultText, 0, 0, false, false, 0, 0};
  FileProblem problem = FileProblem::None;
  BackupName name = MakeBackupPath(markdownPath, true, job.backupPath, sizeof job.backupPath);
  if (name != BackupName::Made) {
    snprintf(job.resultText, sizeof job.resultText, kTooLong);
  } else if ((problem = HoldDocument(job, markdownPath)) != FileProblem::None) {
    SetRefusal(job, problem, false, markdownPath);
  } else {
    if (Restore(job, markdownPath)) {
      ClearRewriteMark(markdownPath);  // whole again, whatever stopped before
      snprintf(job.resultText, sizeof job.resultText, kDoneUndo);
      report.outcome = JobOutcome::Done;
    }
  }
  LetGo(&job.document);
  ending(context, report);
}
