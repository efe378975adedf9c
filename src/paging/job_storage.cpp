// The jobs' fixed storage, the only state in paging that outlives a call:
// one job runs at a time, and each public job takes its storage from here
// and hands it down to every step.
#include "paging/job_parts.h"

namespace {

PagingJob pagingJob;
UndoJob undoJob;
ManyDocuments manyDocuments;

}  // namespace

PagingJob& PagingJobStorage() { return pagingJob; }
UndoJob& UndoJobStorage() { return undoJob; }
ManyDocuments& ManyDocumentsStorage() { return manyDocuments; }
