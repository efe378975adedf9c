// The few file operations the jobs need, one implementation per platform.
// Paths are UTF-8 on every platform.
#pragma once

#include <stdint.h>
#include <stdio.h>

// Opens for binary reading; other programs may read the file meanwhile but
// not write it (on Windows they may also rename or delete it). The stream is unbuffered: the jobs buffer themselves.
FILE* OpenSharedForReading(const char* path);

// A file for reading and writing that nobody else sees and that is gone
// once closed, buffered through buffer (the caller's, bufferSize bytes);
// null when none can be made.
FILE* OpenScratchFile(char* buffer, size_t bufferSize);

// Standard input kept in a scratch file for what reads a document by its
// path (check -, verify -): the one home of that copy. path opens the copy
// while file stays open. With unnamed, and where the system can (Linux),
// the copy has no name in any folder (path goes through /proc), so a killed
// run leaves nothing; otherwise it is a new file, mode 0600, in the folder
// for temporary files, its name ending in ".md". On Windows that file is
// open delete-on-close, so the system removes it when the run ends, however
// it ends. EndSpool closes and removes it.
struct Spool {
  FILE* file;
  char path[1100];
  bool named;
};
bool SpoolStandardInput(Spool* spool, bool unnamed);
void EndSpool(Spool* spool);

// True when path opens for reading as a regular file. Never waits: a pipe
// or a device is no file here.
bool FileOpensForReading(const char* path);

// Where a path's own name starts: after its last folder separator ('/', and
// on Windows also '\\' and a drive's ':'). The one place that says so.
const char* OwnName(const char* path);

// True when nothing exists at path (as opposed to something that cannot
// be opened).
bool FileIsMissing(const char* path);

// True when something (a file, a folder, a link) is at path itself.
bool SomethingIsAt(const char* path);

// The size of an open file, or -1 when it cannot be told.
int64_t OpenFileSize(FILE* file);

// True when both paths name one existing file, also through links or
// another spelling of the path.
bool SameExistingFile(const char* a, const char* b);

// True when standard output writes to the existing file at path (a shell's
// "> file" or ">> file").
bool StandardOutputIs(const char* path);

// A text that is the same for two paths exactly when they would name the
// same file, whether or not it exists yet: the file's identity when it
// exists, else its folder resolved and its name (on Windows whatever the
// case). False when it cannot be told.
bool TargetKey(const char* path, char* key, size_t size);

// True when both paths would name the same file: their TargetKeys agree.
bool SameTarget(const char* a, const char* b);

enum class CopyOutcome { Copied, SourceMissing, Failed };

// Copies from over to (replacing it) byte for byte, as CopyFileA does, and
// only calls it copied when `to` holds as many bytes as `from` had. A copy
// that fails after `to` was opened for writing removes what it left there,
// so no truncated file can later pass for a whole one.
CopyOutcome CopyFileReplacing(const char* from, const char* to);

// Removes a file; false when it cannot.
bool RemoveFile(const char* path);

// True when this process may make files in the folder that holds the file
// path names and remove files there, that file included (links followed),
// as a rewrite needs.
bool FolderIsWritable(const char* path);

// True when a C library error number means no space or no inode is left.
bool IsDiskFull(int error);

// Reads exactly length bytes at offset of an open file; false when fewer
// are there or the read fails.
bool ReadAt(FILE* file, uint64_t offset, char* buffer, size_t length);

// Moves an open file back to its first byte.
bool Rewind(FILE* file);

// ---------------------------------------------------------------------------
// Safe replacement: every file a job writes is replaced through these, so a
// crash, a power cut or a failure leaves its old text or its new one.

// Why a file could not be used, so that a refusal names the real cause.
enum class FileProblem {
  None,
  Missing,
  Busy,
  Denied,
  NotAFile,
  Failed,
  Link,         // a link where a file of ours must be (a backup, a mark): never followed
  LinkToNothing,  // the file the user named is a link that leads to nothing
  NotOurs,      // a file another user or program put where we keep ours; left alone
  Changed,      // another program changed the document while the job ran
  Full,         // no space or no inode left on the disk
  NameTooLong,  // a name longer than the file system takes
};

// What tells a file apart and shows whether it changed since: taken when a
// job opens a document, compared again before its new text takes its
// place (as editors check a file before they save over it).
struct FileStamp {
  uint64_t device;     // POSIX st_dev; Windows the volume's serial number
  uint64_t index;      // POSIX st_ino; Windows the file ID
  int64_t size;
  int64_t writeTime;   // the last write, in the system's own unit
  int64_t changeTime;  // the last change of the file or its settings
  uint32_t owner;      // POSIX the owner's uid; 0 on Windows
  uint32_t mode;       // POSIX the permission bits; Windows the attributes
};

// The same file (device and index), whatever happened to it.
bool SameFile(const FileStamp& a, const FileStamp& b);
// The same file, with the same size and times: nobody wrote it meanwhile.
bool SameStamp(const FileStamp& a, const FileStamp& b);

// A document opened for a job. With a hold, no other job can hold it until
// it is let go: an advisory lock on POSIX, share modes on Windows.
struct HeldFile {
  FILE* stream;   // open for reading at its first byte; null when none
  int64_t size;
  int32_t links;  // the file's hard links
  FileStamp stamp;  // as it was when opened
  void* jobLock;  // where the platform needs one: the hold among our own jobs
                  // that outlasts the file's own (see EndHoldBeforeReplacing)
};

// What holds nothing: where every opening of a HeldFile starts.
constexpr HeldFile kNothingHeld = {nullptr, 0, 1, FileStamp{}, nullptr};

// True when path still names the held file, unchanged since it was opened.
bool HeldFileUnchanged(const HeldFile* held, const char* path);

// A file of our own beside a document (its backup): opened for reading
// only, never through a link (Link) and without waiting on a pipe or a
// device (NotAFile). No hold.
FileProblem OpenOwnFile(const char* path, HeldFile* held);

// Opens a regular file for reading, with a hold when asked. A file another
// job holds is Busy at once; nothing waits.
FileProblem OpenHeldFile(const char* path, bool hold, HeldFile* held);

// Closes the file and lets the hold go.
void LetGo(HeldFile* held);

// Windows cannot put a new file in the place of one that is open without
// sharing its writing; there the file's hold ends here, just before the
// document is replaced, and other programs may open it again. Another job
// of ours still finds the document busy until LetGo: a lock named after
// the document's full path is held from OpenHeldFile to LetGo. Elsewhere
// the file's own hold lasts until LetGo.
void EndHoldBeforeReplacing(HeldFile* held);

enum class ReplaceWay {
  Rename,            // always a new file put in place; other kinds refused
  Backup,            // as Rename, but a link at path is refused, never followed
  InPlaceWhenLinked, // a file with several hard links is rewritten in place
  ThroughOtherKinds, // a device or a pipe is written straight through
};

constexpr size_t kLongestTarget = 4200;

// A file being replaced. The new text goes to stream; the target keeps its
// links, permission bits, owner (where allowed) and attributes.
struct Replacement {
  char target[kLongestTarget];   // the path, symbolic links followed
  char scratch[kLongestTarget];  // where the new text is written; after a
                                 // Link or NotOurs problem, the file refused
  FILE* stream;                  // unbuffered; null when not begun
  bool inPlace;                  // written straight into the target
  bool marked;                   // a rewrite mark stands for it (see below)
  bool clearsMark;               // a mark of a stopped rewrite of the target
                                 // goes once the new text is in place
  bool expecting;                // the target must still be `expected`
  FileStamp expected;
  FileProblem problem;           // why the last step failed
  bool folderFlushLater;         // set after BeginReplacement: the caller
                                 // flushes the folder (FlushFolderOf)
  intptr_t folder;               // the target's folder, opened once (POSIX)
};

// Starts a replacement of path: symbolic links the user named are followed
// (a link stays a link and its target is replaced; a link to nothing is
// refused as LinkToNothing), except for a Backup, where a link is refused. The folder
// is then opened once and every later step works in it, so a link swapped
// in meanwhile changes nothing. A folder is NotAFile. Unless it is written
// in place, the new text goes to a scratch file beside the target with a
// name of our own pattern, made new (never an existing file, never through
// a link); scratch files a stopped job left for this file are cleared first.
// A regular file written in place gets a rewrite mark first (see
// RewriteWasStopped), and the interruptions a user can send (Ctrl+C, a
// terminal's hang-up, a polite kill) wait until the replacement ends.
// document is the job's held document, or null. When path is the document
// itself, it must still be as it was held (Changed otherwise), here and
// again just before the new text takes its place. A file made new (a
// backup always, an output or a document Undo brings back) takes the
// document's permission bits, under the umask (on Windows its DACL), and
// its owner where allowed.
FileProblem BeginReplacement(const char* path, ReplaceWay way, Replacement* r,
                             const HeldFile* document = nullptr);

// Flushes the new text to the disk and puts it in the target's place in one
// step (with the folder flushed too). False on any failure, with the cause
// in r->problem; the scratch file is gone either way, and the target holds
// its old text unless the replacement was in place. A target another
// program changed meanwhile is left as it is (Changed).
bool FinishReplacement(Replacement* r);

// Many replacements made durable together, as a run of many documents
// makes them: every scratch file is written first and goes on to the disk
// meanwhile, then all are flushed one after another (the system writes
// them out together), then each takes its target's place in order. Each
// target still holds its old text or its new one, never a torn one.
constexpr int32_t kBatchEntries = 64;

struct ReplacementBatch {
  Replacement entries[kBatchEntries];
  int32_t after[kBatchEntries];  // the entry that must be in place, its
                                 // folder flushed, first; or -1
  bool moved[kBatchEntries];     // after FinishBatch: it took its place
  int32_t count;
};

void BeginBatch(ReplacementBatch* batch);

// Hands over, in place of FinishReplacement, a replacement whose new text
// is written to its end (never one made in place): it takes its target's
// place in FinishBatch, and only once the entry `after` (or -1) has. r is
// left as a finished one. Its entry's index; -1, with r untouched, when the
// batch is full or r cannot be put off.
int32_t PutOff(ReplacementBatch* batch, Replacement* r, int32_t after);

// Does for every entry what FinishReplacement does for one (folders
// flushed once each, and not at all for entries with folderFlushLater),
// but flushes every scratch file before any takes its place, and what an
// entry waits for (its `after`) before it. moved[i] tells which took their
// place; entries[i].problem why another did not (Failed for one whose
// `after` did not), read until BeginBatch empties the batch again.
void FinishBatch(ReplacementBatch* batch);

// Flushes the folder of the file path names (links followed), so that
// renames made in it last; false when it cannot.
bool FlushFolderOf(const char* path);

// Flushes the folder of each of the files once, after many were replaced
// with folderFlushLater.
void FlushFoldersOf(const char* const* paths, int count);

// Asks the system to start putting what the replacement holds so far on
// the disk, so that the flush at the end has less left to wait for. Does
// nothing where the system has no such request.
void StartWriteBack(Replacement* r);

// Gives up: the scratch file is removed and the target left alone. A target
// written in place keeps its rewrite mark if anything was written to it.
void AbandonReplacement(Replacement* r);

// A rewrite in place cannot be made in one step: stopped part-way by a
// crash or a power cut, it leaves the document torn, its text whole only in
// the backup. A mark beside the document (".NAME.foliostamp-rewriting")
// says so, from before the rewrite starts until the document is whole on
// the disk again, so that no later job takes the torn text for the
// document and backs it up over its only whole copy.

// The mark is made new (never through a link or over a file), holds the
// identity of its document, and counts only as a regular file of the
// document's owner (or ours) naming that document. Anything else at its name
// is not ours: neither followed, trusted nor removed.

// True when a mark says that a rewrite of path in place was stopped.
bool RewriteWasStopped(const char* path);

// Removes the mark: the document is whole again (put back from its backup).
void ClearRewriteMark(const char* path);

// The text of the mark for the file with this stamp; false when too small.
bool FormRewriteMarkText(const FileStamp& document, char* out, size_t outSize);

// Copies the rest of from (from its current offset) into the replacement;
// *copied is the number of bytes written. from is left at its first byte.
bool CopyIntoReplacement(FILE* from, Replacement* r, int64_t* copied);

// Scratch names are a few fixed ones per file (one for each of as many jobs
// as may write one file at once), so a job clearing what a stopped job left
// (BeginReplacement) looks at those names only, never at the whole folder;
// one that a running job holds, or that is not ours, stays.
constexpr uint32_t kScratchSlots = 8;

// True when name (a file's own name) is one of our scratch names for the
// file named original.
bool IsScratchNameFor(const char* name, const char* original);

// The scratch path beside target for a slot, and the rewrite mark's path;
// false when too long. For the platform files.
bool FormScratchPath(const char* target, uint32_t serial, char* out, size_t outSize);
bool FormRewriteMarkPath(const char* target, char* out, size_t outSize);

// For tests, which must make another program's write land at one instant:
// when the environment names a file in FOLIOSTAMP_TEST_HOLD_BEFORE_REPLACING,
// a job creates that file just before it compares the document and puts its
// new text in place, and waits (a minute at most) until the test removes it.
void HoldForTestBeforeReplacing();
