// The small steps each platform gives the portable replacement policy
// (replace.cpp). Private to src/files; free of platform types. A folder is
// a handle the platform opened (POSIX: a descriptor every later step works
// relative to; Windows: nothing is held, 0), and a path inside it is the
// full path, of which POSIX uses the own name only.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "files/file_ops.h"

constexpr intptr_t kNoFolder = -1;

// Opens the folder that holds path; kNoFolder and the cause when it cannot.
intptr_t OpenFolderOf(const char* path, FileProblem* problem);
void CloseFolder(intptr_t folder);

// Flushes the folder so renames and removals in it last; true where the
// system needs no such step.
bool FlushHeldFolder(intptr_t folder);

// True when a symbolic link (or a junction) is at path itself.
bool IsLinkAt(const char* path);

// What is at a name in the folder, the name itself never followed (a link
// is reported as a link), except a device or a pipe the user named as an
// output (throughOtherKinds), taken as the system shows it through the path.
struct TargetState {
  bool exists;
  bool link;
  bool folder;
  bool regular;    // a file on a disk; false for a device or a pipe
  uint32_t links;  // hard links
  FileStamp stamp;
  uint32_t group;  // POSIX the group; 0 on Windows
};
FileProblem LookAt(intptr_t folder, const char* path, bool throughOtherKinds, TargetState* state);

// The stamp of the file at a name in the folder, never through a link.
bool StampIn(intptr_t folder, const char* path, FileStamp* stamp);

// Opens an existing file for writing over it in place, not emptied (the
// caller cuts it to length when finished). A regular file must still be the
// one state describes (Changed otherwise).
FileProblem OpenInPlace(intptr_t folder, const char* path, const TargetState& state, FILE** stream);

// Makes a new file (never over one, never through a link) holding text,
// flushed with its folder; *exists when something already had the name.
// It counts for the document's owner where the system allows.
FileProblem CreateMarkFile(intptr_t folder, const char* path, const char* text, const TargetState& document,
                           bool* exists);

// True when the file at path is a regular file (of the document's owner or
// ours, where files have owners) holding exactly text.
bool FileHoldsMark(intptr_t folder, const char* path, const char* text, const FileStamp& document);

// Makes a new scratch file for writing (never over one, never through a
// link); *exists when the name is taken, with what took it where the
// system tells: Link, NotOurs (not a file of ours) or Busy (a running job's). It takes what the user set on the
// target it will replace (when target.exists and no document is given), or
// the document's permissions and owner (document given). Held while
// written, so that another job clearing leftovers leaves it.
FileProblem CreateScratchFile(intptr_t folder, const char* path, const TargetState& target,
                              const HeldFile* document, FILE** stream, bool* exists);

// Removes a scratch file a stopped job left: only one of ours that no
// running job holds, and never through a link.
void RemoveLeftOver(intptr_t folder, const char* path);

// Removes the name from the folder (a link as the link).
bool RemoveIn(intptr_t folder, const char* path);

// Flushes what was written to the disk (cutting a file written in place to
// its new length first) and closes the stream. False with the cause.
bool FlushAndClose(FILE* stream, bool inPlace, FileProblem* problem);

// Bytes written to a stream so far.
int64_t StreamOffset(FILE* stream);

// One attempt to put the scratch file in the target's place. Passing: a
// refusal that another program's brief hold of the file causes, worth
// another attempt.
enum class MoveOutcome { Moved, Passing, Refused };
MoveOutcome MoveIntoPlaceIn(intptr_t folder, const char* scratch, const char* target, FileProblem* problem);

// The interruptions a user can send wait while a file is rewritten in
// place; they take effect once it is whole again.
void HoldOffInterruptions();
void AllowInterruptions();
