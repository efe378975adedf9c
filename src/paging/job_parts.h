// The pieces the rewriting jobs are built from, shared by their files:
//
//   job_storage.cpp  the one fixed storage of the jobs, handed to each step
//   number_head.cpp  the number line's texts checked and composed, the head chosen
//   head_encoding.cpp  whether the texts can be written into the document
//   job_source.cpp   the job's start, its result, opening what the passes read
//   in_place.cpp     backup, count, rewrite into the document's place
//   to_output.cpp    the new text to another file or standard output
//   check.cpp        comparing the new text with the document
//   books.cpp        several documents numbered as one
//
// One job runs at a time. Its state and its buffers are one PagingJob,
// passed by reference to every step, so a job allocates nothing.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "files/file_ops.h"
#include "paging/job_steps.h"
#include "paging/number_head.h"

constexpr size_t kReadBufferSize = 1 << 20;  // more than a piece, so one always fits
constexpr size_t kWriteBufferSize = 1 << 20;
constexpr size_t kSpoolBufferSize = 1 << 20;
constexpr size_t kCompareWindowSize = 1 << 20;

// Compares what the pass writes with the source, byte for byte, through a
// window of the source that moves along with the output.
struct Comparison {
  FILE* source;
  uint64_t size;
  uint64_t position;  // output offset of the next byte
  uint64_t windowStart;
  size_t windowLength;
  bool differs;
  char window[kCompareWindowSize];
};

// A replaced file's new text on its way, asked every few MiB to go on to
// the disk, so the flush at the end is short.
struct WriteBack {
  Replacement* replacement;
  size_t sinceWriteBack;
};

struct PagingJob {
  JobState state;
  NumberHeads heads;
  char resultText[kResultSize];
  char readBuffer[kReadBufferSize];
  char writeBuffer[kWriteBufferSize];
  // Standard input goes to its scratch file in blocks of this buffer, not
  // a write for each line.
  char spoolBuffer[kSpoolBufferSize];
  WriteBack writeBack;
  // Rewriting in place: the held document, its new text and its backup.
  HeldFile document;
  Replacement replacement;
  Replacement backup;
  // The new text to another file.
  Replacement output;
  Comparison comparison;
};

// Restoring a document from its backup.
struct UndoJob {
  char backupPath[kPathBufferSize];
  char resultText[kResultSize];
  HeldFile document;
  HeldFile backup;
  Replacement replacement;
};

// A run of many documents (many_documents.cpp): the jobs whose new texts
// wait in the batch, with their endings, until the batch is finished.
constexpr int32_t kWaitingJobs = kBatchEntries / 2;  // a backup and a document each

struct WaitingJob {
  JobReport report;
  JobEnding ending;
  void* context;
  HeldFile document;     // held until its new text is in place
  int32_t backup;        // its entries in the batch, or -1
  int32_t replacement;
  char path[kPathBufferSize];
  char backupPath[kPathBufferSize];
  char text[kResultSize];
};

struct ManyDocuments {
  ReplacementBatch files;
  WaitingJob jobs[kWaitingJobs];
  int32_t count;
};

// --- the storage (job_storage.cpp): what each job is handed as it starts
PagingJob& PagingJobStorage();
UndoJob& UndoJobStorage();
ManyDocuments& ManyDocumentsStorage();

// --- the result
void SetResult(PagingJob& job, const char* format, const char* first = nullptr,
               const char* second = nullptr);
JobReport Report(PagingJob& job, JobOutcome outcome);
JobReport Refuse(PagingJob& job, const char* format, const char* first = nullptr,
                 const char* second = nullptr);
JobReport Done(PagingJob& job);
// The refusal text for a file that cannot be used, naming path.
JobReport RefuseFor(PagingJob& job, FileProblem problem, const char* path);

// --- the head
// Checks and composes the number line's texts; false with the refusal set.
bool PrepareTexts(PagingJob& job);
// Picks the head for the document the counting pass has seen; false with
// the refusal set.
bool TakeHead(PagingJob& job);

// --- the source
void BeginPagingJob(PagingJob& job, const JobInput& input, bool inserting, NumberingFrame frame);
NumberingFrame SingleDocument(const JobInput& input);
// The backup's name beside the document into the state's backupPath, or a refusal.
bool DeriveBackupPath(PagingJob& job, const char* markdownPath);
// Opens a document to read it as it is; false with the refusal set. With
// held, the opened file is kept there too (its stamp, for what the job
// makes from it).
bool OpenSource(PagingJob& job, const char* path, HeldFile* held = nullptr);
// A file, or standard input kept in a scratch file for the second pass.
bool OpenPlainSource(PagingJob& job, const char* path);
void CloseSource(PagingJob& job);
// The counting pass over the source, and the total the numbers show.
bool Count(PagingJob& job);
// The rewriting pass reads the source again from its first byte.
bool RestartSource(PagingJob& job);
// Writes the new text of a replaced file, pushing it on to the disk as it goes.
ByteSink ReplacementSink(PagingJob& job, Replacement* r);
const char* InputName(const char* path);
const char* OutputName(const char* path);

// --- in place
JobReport RewriteInPlace(PagingJob& job, const JobInput& input, bool inserting,
                         NumberingFrame frame);
// Whether the document at path may be rewritten, by one set of rules for
// every job that rewrites one (the state's input and backupPath set): true
// with the document held in *held (the caller lets it go), false with the
// refusal set.
bool MayRewrite(PagingJob& job, const char* path, HeldFile* held);

// --- many documents (JobInput::manyDocuments)
// Room for one more waiting job: the batch is finished first when full.
void MakeRoomForWaitingJob(ManyDocuments& many);
// Hands the job's written backup and new text, and its held document, to
// the batch instead of putting them in place; false, with nothing handed
// over, when the batch has no room (the job then finishes them itself).
bool PutOffDocument(PagingJob& job, ManyDocuments& many);
// Calls the ending at once, or, in a run of many documents, keeps it with
// a copy of the report until the batch is finished.
void EndJob(const JobInput& input, const JobReport& report, JobEnding ending, void* context);

// --- check
JobReport CheckDocument(PagingJob& job, const JobInput& input, NumberingFrame frame);
