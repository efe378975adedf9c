// A run of many documents: each job's backup and new text are written and
// handed to a batch instead of being put in place at once, so that a few
// dozen are made durable together (FinishBatch) rather than each waiting
// for the disk on its own. The jobs' endings wait with them, so a document
// is reported done only once its new text is in place, and in order.
#include <stdio.h>

#include "paging/job_parts.h"
#include "paging/result_texts.h"

namespace {

// The batch's texts in place, each waiting job's outcome told as it ended.
void FinishWaitingJobs(ManyDocuments& many) {
  ReplacementBatch& files = many.files;
  FinishBatch(&files);
  for (int32_t i = 0; i < many.count; ++i) {
    WaitingJob& waiting = many.jobs[i];
    int32_t backup = waiting.backup;
    int32_t replacement = waiting.replacement;
    if (backup >= 0 && !files.moved[backup]) {
      // Without its backup the document was not touched.
      FormReplacementResult(waiting.text, sizeof waiting.text, files.entries[backup], waiting.backupPath,
                            waiting.path);
      waiting.report.outcome = JobOutcome::Refused;
    } else if (replacement >= 0 && !files.moved[replacement]) {
      snprintf(waiting.text, sizeof waiting.text, NotReplacedText(files.entries[replacement].problem),
               waiting.path);
      waiting.report.outcome = JobOutcome::Failed;
    }
    LetGo(&waiting.document);
    waiting.report.text = waiting.text;
    waiting.ending(waiting.context, waiting.report);
  }
  many.count = 0;
  BeginBatch(&files);
}

}  // namespace

void MakeRoomForWaitingJob(ManyDocuments& many) {
  if (many.count >= kWaitingJobs) FinishWaitingJobs(many);
  WaitingJob& waiting = many.jobs[many.count];
  waiting.backup = -1;
  waiting.replacement = -1;
  waiting.document = kNothingHeld;
}

bool PutOffDocument(PagingJob& job, ManyDocuments& many) {
  // Both or neither: a document never waits without its backup.
  if (many.files.count + 2 > kBatchEntries) return false;
  WaitingJob& waiting = many.jobs[many.count];
  if (job.backup.stream != nullptr) waiting.backup = PutOff(&many.files, &job.backup, -1);
  waiting.replacement = PutOff(&many.files, &job.replacement, waiting.backup);
  snprintf(waiting.path, sizeof waiting.path, "%s", job.state.input.markdownPath);
  snprintf(waiting.backupPath, sizeof waiting.backupPath, "%s", job.state.backupPath);
  // Held until its new text is in place, as a job holds its document.
  EndHoldBeforeReplacing(&job.document);
  waiting.document = job.document;
  job.document = kNothingHeld;
  return true;
}

void EndJob(const JobInput& input, const JobReport& report, JobEnding ending, void* context) {
  if (input.manyDocuments == 0) {
    ending(context, report);
    return;
  }
  ManyDocuments& many = ManyDocumentsStorage();
  WaitingJob& waiting = many.jobs[many.count++];
  waiting.report = report;
  snprintf(waiting.text, sizeof waiting.text, "%s", report.text);
  waiting.ending = ending;
  waiting.context = context;
}

void FinishManyDocuments() { FinishWaitingJobs(ManyDocumentsStorage()); }
