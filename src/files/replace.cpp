// The policy of replacing a file, written once over each platform's small
// steps (file_primitives.h): which scratch name, the order of write, flush,
// check, rename and folder flush, the rewrite mark, clearing leftovers and
// retrying a rename another program briefly blocks.
#include <stdio.h>
#include <string.h>

#include "files/file_ops.h"
#include "files/file_platform.h"
#include "files/file_primitives.h"

namespace {

FileProblem Fail(Replacement* r, FileProblem problem) {
  CloseFolder(r->folder);
  r->folder = kNoFolder;
  r->problem = problem;
  return problem;
}

void Refuse(Replacement* r, const char* path) { snprintf(r->scratch, sizeof r->scratch, "%s", path); }

bool MarkIsOurs(intptr_t folder, const char* mark, const FileStamp& document) {
  char text[128];
  return FormRewriteMarkText(document, text, sizeof text) && FileHoldsMark(folder, mark, text, document);
}

// The mark made new and on the disk, with its folder, before the rewrite.
// One of ours already there (a rewrite stopped before, now being put back)
// stands as it is; anything else there refuses (Link or NotOurs), named in
// r->scratch.
FileProblem MarkRewrite(Replacement* r, const TargetState& document) {
  char mark[kLongestTarget];
  char text[128];
  if (!FormRewriteMarkPath(r->target, mark, sizeof mark)) return FileProblem::NameTooLong;
  if (!FormRewriteMarkText(document.stamp, text, sizeof text)) return FileProblem::Failed;
  bool exists = false;
  FileProblem made = CreateMarkFile(r->folder, mark, text, document, &exists);
  if (made == FileProblem::None) return made;
  if (exists) {
    if (FileHoldsMark(r->folder, mark, text, document.stamp)) return FileProblem::None;
    made = IsLinkAt(mark) ? FileProblem::Link : FileProblem::NotOurs;
  }
  Refuse(r, mark);
  return made;
}

// A regular file with several hard links, or a device or a pipe, is
// written straight through; the first gets a rewrite mark.
FileProblem BeginInPlace(Replacement* r, const TargetState& state) {
  FILE* stream = nullptr;
  FileProblem opened = OpenInPlace(r->folder, r->target, state, &stream);
  if (opened != FileProblem::None) return Fail(r, opened);
  if (state.regular) {
    HoldOffInterruptions();
    FileProblem marked = MarkRewrite(r, state);
    if (marked != FileProblem::None) {
      AllowInterruptions();
      fclose(stream);
      return Fail(r, marked);
    }
    r->marked = true;
  }
  r->stream = stream;
  r->inPlace = true;
  return FileProblem::None;
}

// The new text goes to a scratch file beside the target under one of a few
// names of ours, after what a stopped job left under them is cleared.
FileProblem BeginScratch(Replacement* r, const TargetState& state, const HeldFile* fromDocument) {
  for (uint32_t slot = 0; slot < kScratchSlots; ++slot) {
    if (FormScratchPath(r->target, slot, r->scratch, sizeof r->scratch)) RemoveLeftOver(r->folder, r->scratch);
  }
  // The first name another user or program took, told when all are taken.
  char planted[kLongestTarget] = "";
  FileProblem plantedBy = FileProblem::Busy;
  for (uint32_t slot = 0; slot < kScratchSlots; ++slot) {
    if (!FormScratchPath(r->target, slot, r->scratch, sizeof r->scratch)) {
      r->scratch[0] = '\0';
      return Fail(r, FileProblem::NameTooLong);
    }
    bool taken = false;
    FileProblem made = CreateScratchFile(r->folder, r->scratch, state, fromDocument, &r->stream, &taken);
    if (taken) {
      if (plantedBy == FileProblem::Busy && (made == FileProblem::Link || made == FileProblem::NotOurs)) {
        plantedBy = made;
        memcpy(planted, r->scratch, sizeof planted);
      }
      continue;
    }
    if (made == FileProblem::None) return made;
    r->scratch[0] = '\0';
    return Fail(r, made);
  }
  // Every scratch name is taken: by running jobs (Busy), or by files not
  // ours, one of which is named.
  memcpy(r->scratch, planted, sizeof planted);
  return Fail(r, plantedBy);
}

// Another program may hold the target for a moment (a virus scanner, an
// indexer, an editor watching it): such a refusal is tried again for about
// three seconds before it counts.
bool MoveIntoPlace(Replacement* r) {
  int pause = 10;
  for (int waited = 0;; waited += pause, pause = pause < 200 ? pause * 2 : 200) {
    MoveOutcome moved = MoveIntoPlaceIn(r->folder, r->scratch, r->target, &r->problem);
    if (moved == MoveOutcome::Moved) return true;
    if (moved == MoveOutcome::Refused || waited >= 3000) return false;
    PauseMilliseconds(pause);
  }
}

}  // namespace

FileProblem BeginReplacement(const char* path, ReplaceWay way, Replacement* r, const HeldFile* document) {
  r->stream = nullptr;
  r->inPlace = false;
  r->marked = false;
  r->clearsMark = false;
  r->expecting = false;
  r->problem = FileProblem::None;
  r->folderFlushLater = false;
  r->folder = kNoFolder;
  r->scratch[0] = '\0';
  if (way == ReplaceWay::Backup) {
    if (strlen(path) >= sizeof r->target) return Fail(r, FileProblem::NameTooLong);
    strcpy(r->target, path);
  } else if (!FollowLinks(path, r->target, sizeof r->target, way == ReplaceWay::ThroughOtherKinds)) {
    bool link = IsLinkAt(path);
    return Fail(r, link ? FileProblem::LinkToNothing : FileProblem::Failed);
  }
  FileProblem problem = FileProblem::None;
  r->folder = OpenFolderOf(r->target, &problem);
  if (r->folder == kNoFolder) return Fail(r, problem);
  TargetState state;
  problem = LookAt(r->folder, r->target, way == ReplaceWay::ThroughOtherKinds, &state);
  if (problem != FileProblem::None) return Fail(r, problem);
  if (state.link) {
    // A backup's name is ours; any other link was followed above, so one
    // here was put in meanwhile.
    Refuse(r, r->target);
    return Fail(r, FileProblem::Link);
  }
  if (state.folder) return Fail(r, FileProblem::NotAFile);
  if (state.exists && !state.regular && way != ReplaceWay::ThroughOtherKinds) return Fail(r, FileProblem::NotAFile);
  bool onDisk = state.exists && state.regular;
  // The document itself must still be the file the job read.
  if (onDisk && document != nullptr && way == ReplaceWay::InPlaceWhenLinked) {
    r->expected = document->stamp;
    r->expecting = true;
    if (!SameStamp(state.stamp, r->expected)) return Fail(r, FileProblem::Changed);
  }
  // A document a stopped rewrite left torn, put back whole by a rename.
  char mark[kLongestTarget];
  r->clearsMark = onDisk && way == ReplaceWay::InPlaceWhenLinked && FormRewriteMarkPath(r->target, mark, sizeof mark) &&
                  MarkIsOurs(r->folder, mark, state.stamp);
  if (state.exists && (!state.regular || (way == ReplaceWay::InPlaceWhenLinked && state.links > 1))) {
    return BeginInPlace(r, state);
  }
  // A file made new takes the document's permissions.
  bool fromDocument = document != nullptr && (way == ReplaceWay::Backup || !state.exists);
  return BeginScratch(r, state, fromDocument ? document : nullptr);
}

namespace {

// The new text is on the disk: the scratch file takes the target's place,
// unless another program changed the target meanwhile (Changed), and the
// folder is flushed when flushFolder. The folder stays open.
bool Move(Replacement* r, bool flushFolder) {
  if (r->expecting) {
    HoldForTestBeforeReplacing();
    FileStamp now;
    if (!StampIn(r->folder, r->target, &now) || !SameStamp(now, r->expected)) {
      r->problem = FileProblem::Changed;
      return false;
    }
  }
  if (!MoveIntoPlace(r)) return false;
  r->scratch[0] = '\0';
  char mark[kLongestTarget];
  if (r->clearsMark && FormRewriteMarkPath(r->target, mark, sizeof mark)) RemoveIn(r->folder, mark);
  if (flushFolder && !FlushHeldFolder(r->folder)) {
    r->problem = FileProblem::Failed;
    return false;
  }
  return true;
}

// The end of a replacement made by a rename: a scratch file not moved is
// removed, and the folder closed.
bool Close(Replacement* r, bool moved) {
  if (!moved && r->scratch[0] != '\0') RemoveIn(r->folder, r->scratch);
  r->scratch[0] = '\0';
  bool named = r->problem != FileProblem::None;
  Fail(r, moved ? FileProblem::None : named ? r->problem : FileProblem::Failed);
  return moved;
}

}  // namespace

bool FinishReplacement(Replacement* r) {
  if (r->stream == nullptr) return false;
  FileProblem flushed = FileProblem::None;
  bool ok = FlushAndClose(r->stream, r->inPlace, &flushed);
  r->stream = nullptr;
  r->problem = flushed;
  if (r->marked) {
    if (ok) ClearRewriteMark(r->target);
    r->marked = false;
    AllowInterruptions();
  }
  if (r->inPlace) {
    Fail(r, r->problem);
    return ok;
  }
  return Close(r, ok && Move(r, !r->folderFlushLater));
}

void BeginBatch(ReplacementBatch* batch) { batch->count = 0; }

int32_t PutOff(ReplacementBatch* batch, Replacement* r, int32_t after) {
  if (batch->count >= kBatchEntries || r->stream == nullptr || r->inPlace || after >= batch->count) return -1;
  StartWriteBack(r);
  int32_t entry = batch->count++;
  batch->entries[entry] = *r;
  batch->after[entry] = after;
  batch->moved[entry] = false;
  r->stream = nullptr;
  r->folder = kNoFolder;
  r->scratch[0] = '\0';
  return entry;
}

namespace {

// Both targets are in one folder (as their paths spell it).
bool SameFolder(const Replacement& a, const Replacement& b) {
  size_t length = static_cast<size_t>(OwnName(a.target) - a.target);
  return length == static_cast<size_t>(OwnName(b.target) - b.target) && memcmp(a.target, b.target, length) == 0;
}

// Flushes the folder of each moved entry chosen by `which` once; an entry
// whose folder could not be flushed counts as not moved.
void FlushFoldersOnce(ReplacementBatch* batch, const bool* which) {
  for (int32_t i = 0; i < batch->count; ++i) {
    if (!which[i] || !batch->moved[i]) continue;
    bool flushedBefore = false;
    for (int32_t j = 0; j < i && !flushedBefore; ++j) {
      flushedBefore = which[j] && batch->moved[j] && SameFolder(batch->entries[j], batch->entries[i]);
    }
    if (flushedBefore || FlushHeldFolder(batch->entries[i].folder)) continue;
    for (int32_t j = i; j < batch->count; ++j) {
      if (which[j] && batch->moved[j] && SameFolder(batch->entries[j], batch->entries[i])) {
        batch->moved[j] = false;
        batch->entries[j].problem = FileProblem::Failed;
      }
    }
  }
}

}  // namespace

void FinishBatch(ReplacementBatch* batch) {
  bool flushed[kBatchEntries];
  bool awaited[kBatchEntries] = {};
  bool flushNow[kBatchEntries] = {};
  // Every scratch file on the disk before any takes its place.
  for (int32_t i = 0; i < batch->count; ++i) {
    Replacement* r = &batch->entries[i];
    FileProblem problem = FileProblem::None;
    flushed[i] = FlushAndClose(r->stream, false, &problem);
    r->stream = nullptr;
    r->problem = problem;
    if (batch->after[i] >= 0) awaited[batch->after[i]] = true;
  }
  // What others wait for (a backup) in place and lasting first.
  for (int32_t i = 0; i < batch->count; ++i) {
    if (awaited[i]) batch->moved[i] = flushed[i] && Move(&batch->entries[i], false);
  }
  FlushFoldersOnce(batch, awaited);
  for (int32_t i = 0; i < batch->count; ++i) {
    if (awaited[i]) continue;
    Replacement* r = &batch->entries[i];
    int32_t after = batch->after[i];
    bool ready = after < 0 || batch->moved[after];
    if (!ready) r->problem = FileProblem::Failed;
    batch->moved[i] = flushed[i] && ready && Move(r, false);
    flushNow[i] = !r->folderFlushLater;
  }
  FlushFoldersOnce(batch, flushNow);
  for (int32_t i = 0; i < batch->count; ++i) Close(&batch->entries[i], batch->moved[i]);
}

void AbandonReplacement(Replacement* r) {
  bool written = true;
  if (r->stream != nullptr) {
    written = StreamOffset(r->stream) != 0;
    fclose(r->stream);
  }
  r->stream = nullptr;
  if (r->marked) {
    if (!written) ClearRewriteMark(r->target);
    r->marked = false;
    AllowInterruptions();
  }
  if (!r->inPlace && r->scratch[0] != '\0' && r->folder != kNoFolder) RemoveIn(r->folder, r->scratch);
  r->scratch[0] = '\0';
  CloseFolder(r->folder);
  r->folder = kNoFolder;
}

namespace {

// The mark's path and its folder opened, and the document as it is now;
// kNoFolder when there is no document to mark.
intptr_t FindMark(const char* path, char* mark, size_t markSize, FileStamp* document) {
  char target[kLongestTarget];
  if (!FollowLinks(path, target, sizeof target) || !FormRewriteMarkPath(target, mark, markSize)) return kNoFolder;
  FileProblem problem;
  intptr_t folder = OpenFolderOf(mark, &problem);
  if (folder != kNoFolder && !StampIn(folder, target, document)) {
    CloseFolder(folder);
    return kNoFolder;
  }
  return folder;
}

}  // namespace

bool RewriteWasStopped(const char* path) {
  char mark[kLongestTarget];
  FileStamp document;
  intptr_t folder = FindMark(path, mark, sizeof mark, &document);
  if (folder == kNoFolder) return false;
  bool ours = MarkIsOurs(folder, mark, document);
  CloseFolder(folder);
  return ours;
}

void ClearRewriteMark(const char* path) {
  char mark[kLongestTarget];
  FileStamp document;
  intptr_t folder = FindMark(path, mark, sizeof mark, &document);
  if (folder == kNoFolder) return;
  if (MarkIsOurs(folder, mark, document) && RemoveIn(folder, mark)) FlushHeldFolder(folder);
  CloseFolder(folder);
}
