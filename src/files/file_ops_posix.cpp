#include "files/file_ops.h"

#include "files/file_platform.h"
#include "files/file_primitives.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// One block for the plain read/write copy; the jobs run one at a time.
char copyBlock[1 << 20];

bool WriteAll(int fd, const char* data, size_t length, off_t* copied) {
  while (length > 0) {
    ssize_t done = write(fd, data, length);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    length -= static_cast<size_t>(done);
    *copied += done;
  }
  return true;
}

bool CopyByBlocks(int in, int out, off_t* copied) {
  for (;;) {
    ssize_t got = read(in, copyBlock, sizeof copyBlock);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteAll(out, copyBlock, static_cast<size_t>(got), copied)) return false;
  }
}

#if defined(__linux__)
// Lets the kernel copy without passing the bytes through this process.
// Some file systems answer "nothing copied" at once, or stop early, for a
// file that is not empty, so its word is never taken for the whole file.
bool CopyInKernel(int in, int out, off_t size, off_t* copied) {
  for (;;) {
    ssize_t done = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return done == 0 && *copied >= size;
    *copied += done;
  }
}
#endif

// Copies everything; *copied is the number of bytes now in `out`.
bool CopyContents(int in, int out, off_t size, off_t* copied) {
  *copied = 0;
#if defined(__linux__)
  if (CopyInKernel(in, out, size, copied)) return true;
  // Start again from the first byte with plain reads and writes.
  *copied = 0;
  if (lseek(in, 0, SEEK_SET) != 0 || lseek(out, 0, SEEK_SET) != 0) return false;
#else
  (void)size;
#endif
  return CopyByBlocks(in, out, copied);
}

FILE* Unbuffered(FILE* file) {
  if (file != nullptr) setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

bool StatPath(const char* path, struct stat* info) { return stat(path, info) == 0; }

// The folder part of a path and its last name, for paths that need not
// exist: the folder resolved, the name as given.
bool ResolvedName(const char* path, char* out, size_t outSize) {
  const char* name = OwnName(path);
  char folder[PATH_MAX];
  if (name == path) {
    folder[0] = '.';
    folder[1] = '\0';
  } else {
    size_t length = static_cast<size_t>(name - path) - 1;
    if (length == 0) length = 1;  // the root
    if (length >= sizeof folder) return false;
    memcpy(folder, path, length);
    folder[length] = '\0';
  }
  char resolved[PATH_MAX];
  if (realpath(folder, resolved) == nullptr) return false;
  int written = snprintf(out, outSize, "%s/%s", resolved, name);
  return written > 0 && static_cast<size_t>(written) < outSize;
}

}  // namespace

namespace {

// Opens for reading without waiting on a pipe or a device, and keeps the
// descriptor only when it is a regular file (NotAFile otherwise).
int OpenRegular(int folder, const char* path, int extraFlags, struct stat* info, FileProblem* problem) {
  int fd = openat(folder, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags);
  if (fd < 0) {
    *problem = errno == ELOOP && (extraFlags & O_NOFOLLOW) != 0 ? FileProblem::Link
               : errno == EISDIR                               ? FileProblem::NotAFile
               : errno == ENOENT || errno == ENOTDIR            ? FileProblem::Missing
               : errno == ENAMETOOLONG                          ? FileProblem::NameTooLong
               : errno == EACCES || errno == EPERM              ? FileProblem::Denied
                                                                : FileProblem::Failed;
    return -1;
  }
  if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
    close(fd);
    *problem = FileProblem::NotAFile;
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *problem = FileProblem::None;
  return fd;
}

FileStamp StampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.device = static_cast<uint64_t>(info.st_dev);
  stamp.index = static_cast<uint64_t>(info.st_ino);
  stamp.size = info.st_size;
#if defined(__APPLE__)
  stamp.writeTime = info.st_mtimespec.tv_sec * 1000000000LL + info.st_mtimespec.tv_nsec;
  stamp.changeTime = info.st_ctimespec.tv_sec * 1000000000LL + info.st_ctimespec.tv_nsec;
#else
  stamp.writeTime = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
  stamp.changeTime = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
#endif
  stamp.owner = static_cast<uint32_t>(info.st_uid);
  stamp.mode = static_cast<uint32_t>(info.st_mode & 07777);
  return stamp;
}

}  // namespace

FILE* OpenSharedForReading(const char* path) {
  struct stat info;
  FileProblem problem;
  int fd = OpenRegular(AT_FDCWD, path, 0, &info, &problem);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return Unbuffered(file);
}

// Unnamed from the start where the system can (O_TMPFILE), else unlinked
// at once: a killed job leaves nothing behind.
FILE* OpenScratchFile(char* buffer, size_t bufferSize) {
  const char* folder = getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  int fd = -1;
#if defined(O_TMPFILE)
  fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
  if (fd < 0) {
    char path[PATH_MAX];
    int length = snprintf(path, sizeof path, "%s/foliostamp-spool-XXXXXX", folder);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path) return nullptr;
    fd = mkstemp(path);
    if (fd < 0) return nullptr;
    unlink(path);
  }
  FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  setvbuf(file, buffer, _IOFBF, bufferSize);
  return file;
}

bool SpoolStandardInput(Spool* spool, bool unnamed) {
  spool->file = nullptr;
  spool->named = false;
  const char* folder = getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  int length = snprintf(spool->path, sizeof spool->path, "%s/foliostamp-stdin-XXXXXX.md", folder);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof spool->path) return false;
  int fd = mkstemps(spool->path, 3);  // mode 0600: the text is the user's own
  if (fd < 0) return false;
  spool->named = true;
#if defined(__linux__)
  // Opening /proc/self/fd/N opens the file anew, name or none.
  if (unnamed) {
    unlink(spool->path);
    snprintf(spool->path, sizeof spool->path, "/proc/self/fd/%d", fd);
    spool->named = false;
  }
#else
  (void)unnamed;
#endif
  spool->file = fdopen(fd, "w+b");
  if (spool->file == nullptr) {
    close(fd);
    EndSpool(spool);
    return false;
  }
  return FillSpool(spool);
}

void EndSpool(Spool* spool) {
  if (spool->file != nullptr) fclose(spool->file);
  spool->file = nullptr;
  if (spool->named) unlink(spool->path);
  spool->named = false;
}

void PauseMilliseconds(int milliseconds) {
  struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

bool FileIsMissing(const char* path) {
  struct stat info;
  return !StatPath(path, &info) && (errno == ENOENT || errno == ENOTDIR);
}

int64_t OpenFileSize(FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return info.st_size;
}


bool SameExistingFile(const char* a, const char* b) {
  struct stat first;
  struct stat second;
  return StatPath(a, &first) && StatPath(b, &second) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool StandardOutputIs(const char* path) {
  struct stat output;
  struct stat file;
  return fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) && StatPath(path, &file) &&
         output.st_dev == file.st_dev && output.st_ino == file.st_ino;
}

bool TargetKey(const char* path, char* key, size_t size) {
  struct stat info;
  if (StatPath(path, &info)) {
    int length = snprintf(key, size, "i%llu:%llu", static_cast<unsigned long long>(info.st_dev),
                          static_cast<unsigned long long>(info.st_ino));
    return length > 0 && static_cast<size_t>(length) < size;
  }
  if (size < 2) return false;
  key[0] = 'n';
  return ResolvedName(path, key + 1, size - 1);
}

CopyOutcome CopyFileReplacing(const char* from, const char* to) {
  int in = open(from, O_RDONLY);
  if (in < 0) return errno == ENOENT || errno == ENOTDIR ? CopyOutcome::SourceMissing : CopyOutcome::Failed;
  struct stat info;
  if (fstat(in, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(in);
    return CopyOutcome::Failed;
  }
  int out = open(to, O_WRONLY | O_CREAT, info.st_mode & 0777);
  if (out < 0) {
    close(in);
    return CopyOutcome::Failed;
  }
  // A target that is the source itself (a link) must not be written at all.
  struct stat target;
  if (fstat(out, &target) != 0 ||
      (target.st_dev == info.st_dev && target.st_ino == info.st_ino)) {
    close(out);
    close(in);
    return CopyOutcome::Failed;
  }
  // Written over and then cut to length, not emptied first: emptying makes
  // some file systems throw the cached pages away and force the new ones
  // to disk at close, which costs more than the whole copy.
  off_t copied = 0;
  bool ok = CopyContents(in, out, info.st_size, &copied) && copied >= info.st_size &&
            ftruncate(out, copied) == 0;
  if (close(out) != 0) ok = false;
  close(in);
  if (!ok) unlink(to);
  return ok ? CopyOutcome::Copied : CopyOutcome::Failed;
}

bool RemoveFile(const char* path) { return unlink(path) == 0; }

bool SomethingIsAt(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

bool FolderIsWritable(const char* path) {
  char target[kLongestTarget];
  if (!FollowLinks(path, target, sizeof target)) return false;
  const char* name = OwnName(target);
  char folder[kLongestTarget];
  size_t length = static_cast<size_t>(name - target);
  if (length == 0) {
    strcpy(folder, ".");
  } else {
    if (length > 1) length -= 1;  // "/" stays the root
    memcpy(folder, target, length);
    folder[length] = '\0';
  }
  return faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0;
}

bool ReadAt(FILE* file, uint64_t offset, char* buffer, size_t length) {
  int fd = fileno(file);
  while (length > 0) {
    ssize_t got = pread(fd, buffer, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    length -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

bool Rewind(FILE* file) { return fseeko(file, 0, SEEK_SET) == 0; }

// ---------------------------------------------------------------------------
// Safe replacement: the steps replace.cpp's policy is made of.

namespace {

FileProblem ProblemOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return FileProblem::Missing;
    case ENAMETOOLONG: return FileProblem::NameTooLong;
    case EACCES:
    case EPERM:
    case EROFS: return FileProblem::Denied;
    case EISDIR: return FileProblem::NotAFile;
    case ELOOP: return FileProblem::Link;
    case EWOULDBLOCK: return FileProblem::Busy;
    case ENOSPC:
    case EDQUOT: return FileProblem::Full;
    default: return FileProblem::Failed;
  }
}

// Some file systems cannot flush a folder; the rename is all they offer.
bool FlushFolder(int folder) { return fsync(folder) == 0 || errno == EINVAL || errno == ENOTSUP; }

// Opens the folder of path, where path's own name starts at nameStart.
int OpenFolder(const char* path, size_t nameStart) {
  char folder[kLongestTarget];
  if (nameStart == 0) {
    folder[0] = '.';
    folder[1] = '\0';
  } else {
    size_t length = nameStart == 1 ? 1 : nameStart - 1;  // "/" stays the root
    if (length >= sizeof folder) return -1;
    memcpy(folder, path, length);
    folder[length] = '\0';
  }
  return open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

const char* NameIn(const char* path) { return OwnName(path); }

// Gives the scratch file what the user set on the file it replaces.
void TakeOverSettings(int fd, const struct stat& target) {
  mode_t mode = target.st_mode & 07777;
  if (fchown(fd, target.st_uid, target.st_gid) != 0) mode &= 0777;  // no set-id bits for another owner
  fchmod(fd, mode);
}

// A file made new beside a document is never more open than the document:
// its permission bits (already under the umask, from the open), its owner
// where allowed, and no group bits when the group could not be the
// document's.
void TakeDocumentsOwner(int fd, const FileStamp& document, gid_t documentGroup) {
  if (fchown(fd, document.owner, documentGroup) == 0) return;
  if (fchown(fd, static_cast<uid_t>(-1), documentGroup) == 0) return;
  struct stat info;
  if (fstat(fd, &info) == 0) fchmod(fd, info.st_mode & 0707);
}

FILE* WritingStream(int fd) {
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) close(fd);
  return Unbuffered(file);
}

// The signals a user sends to stop a program politely.
sigset_t heldOff;
sigset_t before;

}  // namespace

intptr_t OpenFolderOf(const char* path, FileProblem* problem) {
  int folder = OpenFolder(path, static_cast<size_t>(OwnName(path) - path));
  if (folder < 0) *problem = ProblemOf(errno);
  return folder < 0 ? kNoFolder : folder;
}

void CloseFolder(intptr_t folder) {
  if (folder != kNoFolder) close(static_cast<int>(folder));
}

bool FlushHeldFolder(intptr_t folder) { return FlushFolder(static_cast<int>(folder)); }

bool IsLinkAt(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

FileProblem LookAt(intptr_t folder, const char* path, bool throughOtherKinds, TargetState* state) {
  *state = TargetState{};
  struct stat info;
  state->exists = fstatat(static_cast<int>(folder), NameIn(path), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!state->exists) return errno == ENOENT ? FileProblem::None : ProblemOf(errno);
  state->link = S_ISLNK(info.st_mode);
  if (state->link) return FileProblem::None;
  if (throughOtherKinds && !S_ISREG(info.st_mode)) stat(path, &info);
  state->folder = S_ISDIR(info.st_mode);
  state->regular = S_ISREG(info.st_mode);
  state->links = static_cast<uint32_t>(info.st_nlink);
  state->stamp = StampOf(info);
  state->group = static_cast<uint32_t>(info.st_gid);
  return FileProblem::None;
}

bool StampIn(intptr_t folder, const char* path, FileStamp* stamp) {
  struct stat info;
  if (fstatat(static_cast<int>(folder), NameIn(path), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *stamp = StampOf(info);
  return true;
}

FileProblem OpenInPlace(intptr_t folder, const char* path, const TargetState& state, FILE** stream) {
  int fd = state.regular ? openat(static_cast<int>(folder), NameIn(path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC)
                         : open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return ProblemOf(errno);
  struct stat opened;
  if (state.regular && (fstat(fd, &opened) != 0 || !SameFile(StampOf(opened), state.stamp))) {
    close(fd);
    return FileProblem::Changed;
  }
  *stream = WritingStream(fd);
  return *stream != nullptr ? FileProblem::None : FileProblem::Failed;
}

FileProblem CreateMarkFile(intptr_t folder, const char* path, const char* text, const TargetState& document,
                           bool* exists) {
  int at = static_cast<int>(folder);
  const char* name = NameIn(path);
  int fd = openat(at, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  *exists = fd < 0 && errno == EEXIST;
  if (fd < 0) return ProblemOf(errno);
  // Root marks another user's document in that user's name, so the mark
  // counts for the document's owner too.
  if (fchown(fd, document.stamp.owner, static_cast<gid_t>(document.group)) != 0) {
    // Not allowed: the mark stays ours, which counts as well.
  }
  off_t written = 0;
  bool ok = WriteAll(fd, text, strlen(text), &written) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0) ok = false;
  if (ok && FlushFolder(at)) return FileProblem::None;
  unlinkat(at, name, 0);
  return ProblemOf(error);
}

bool FileHoldsMark(intptr_t folder, const char* path, const char* text, const FileStamp& document) {
  struct stat info;
  FileProblem problem;
  int fd = OpenRegular(static_cast<int>(folder), NameIn(path), O_NOFOLLOW, &info, &problem);
  if (fd < 0) return false;
  char held[128];
  ssize_t got = info.st_size < static_cast<off_t>(sizeof held) ? pread(fd, held, sizeof held, 0) : -1;
  close(fd);
  bool owner = info.st_uid == document.owner || info.st_uid == geteuid();
  return owner && got > 0 && static_cast<size_t>(got) == strlen(text) && memcmp(held, text, static_cast<size_t>(got)) == 0;
}

namespace {

// What holds a name we wanted for a new file: a link (Link), anything not
// a regular file of this user (NotOurs), or a file of ours, which a
// running job holds (Busy).
FileProblem TakenBy(int folder, const char* name) {
  struct stat info;
  if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return FileProblem::Busy;
  if (S_ISLNK(info.st_mode)) return FileProblem::Link;
  return S_ISREG(info.st_mode) && info.st_uid == geteuid() ? FileProblem::Busy : FileProblem::NotOurs;
}

// True when the name in the folder is still the open file.
bool StillNamed(int folder, const char* name, int fd) {
  struct stat open;
  struct stat named;
  return fstat(fd, &open) == 0 && fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

FileProblem CreateScratchFile(intptr_t folder, const char* path, const TargetState& target,
                              const HeldFile* document, FILE** stream, bool* exists) {
  int at = static_cast<int>(folder);
  // A new file is made with the document's bits, under the umask.
  mode_t mode = document != nullptr ? static_cast<mode_t>(document->stamp.mode & 0777) : 0666;
  int fd = openat(at, NameIn(path), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  *exists = fd < 0 && errno == EEXIST;
  if (*exists) return TakenBy(at, NameIn(path));
  if (fd < 0) return ProblemOf(errno);
  // Between the making and the lock, another job clearing leftovers may
  // have taken the new file for one: then the name is no longer ours to
  // use (that job removes it), and the next one is tried.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillNamed(at, NameIn(path), fd)) {
    close(fd);
    *exists = true;
    return FileProblem::Busy;
  }
  if (document == nullptr && target.exists) {
    struct stat original;
    original.st_mode = static_cast<mode_t>(target.stamp.mode);
    original.st_uid = static_cast<uid_t>(target.stamp.owner);
    original.st_gid = static_cast<gid_t>(target.group);
    TakeOverSettings(fd, original);
  }
  if (document != nullptr && document->stream != nullptr) {
    struct stat documentInfo;
    gid_t group = fstat(fileno(document->stream), &documentInfo) == 0 ? documentInfo.st_gid : static_cast<gid_t>(-1);
    TakeDocumentsOwner(fd, document->stamp, group);
  }
  *stream = WritingStream(fd);
  if (*stream != nullptr) return FileProblem::None;
  unlinkat(at, NameIn(path), 0);
  return FileProblem::Failed;
}

// Ours: a regular file of this user, and not held by a running job, which
// keeps its scratch file locked while it writes it.
void RemoveLeftOver(intptr_t folder, const char* path) {
  int at = static_cast<int>(folder);
  const char* name = NameIn(path);
  struct stat info;
  FileProblem problem;
  int fd = OpenRegular(at, name, O_NOFOLLOW, &info, &problem);
  if (fd < 0) return;
  if (info.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(at, name, fd)) {
    unlinkat(at, name, 0);
  }
  close(fd);
}

bool RemoveIn(intptr_t folder, const char* path) { return unlinkat(static_cast<int>(folder), NameIn(path), 0) == 0; }

bool FlushAndClose(FILE* stream, bool inPlace, FileProblem* problem) {
  int fd = fileno(stream);
  struct stat info;
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  bool ok = fflush(stream) == 0;
  if (regular) {
    off_t end = ftello(stream);
    if (inPlace && (end < 0 || ftruncate(fd, end) != 0)) ok = false;
    if (fsync(fd) != 0) ok = false;
  }
  int error = errno;
  if (fclose(stream) != 0) {
    ok = false;
    error = errno;
  }
  *problem = ok ? FileProblem::None : ProblemOf(error);
  if (*problem == FileProblem::None && !ok) *problem = FileProblem::Failed;
  return ok;
}

int64_t StreamOffset(FILE* stream) { return ftello(stream); }

MoveOutcome MoveIntoPlaceIn(intptr_t folder, const char* scratch, const char* target, FileProblem* problem) {
  int at = static_cast<int>(folder);
  if (renameat(at, NameIn(scratch), at, NameIn(target)) == 0) return MoveOutcome::Moved;
  *problem = ProblemOf(errno);
  return MoveOutcome::Refused;
}

void HoldOffInterruptions() {
  sigemptyset(&heldOff);
  sigaddset(&heldOff, SIGINT);
  sigaddset(&heldOff, SIGTERM);
  sigaddset(&heldOff, SIGHUP);
  sigaddset(&heldOff, SIGQUIT);
  sigprocmask(SIG_BLOCK, &heldOff, &before);
}

void AllowInterruptions() { sigprocmask(SIG_SETMASK, &before, nullptr); }

bool FollowLinks(const char* path, char* out, size_t outSize, bool toNothing) {
  char current[kLongestTarget];
  if (strlen(path) >= sizeof current) return false;
  strcpy(current, path);
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(current, &info) != 0 || !S_ISLNK(info.st_mode)) {
      if (strlen(current) >= outSize) return false;
      strcpy(out, current);
      return true;
    }
    char resolved[PATH_MAX];
    if (realpath(current, resolved) != nullptr) {
      if (strlen(resolved) >= outSize) return false;
      strcpy(out, resolved);
      return true;
    }
    if (!toNothing) return false;
    char link[PATH_MAX];
    ssize_t length = readlink(current, link, sizeof link - 1);
    if (length <= 0) return false;
    link[length] = '\0';
    size_t folder = link[0] == '/' ? 0 : static_cast<size_t>(OwnName(current) - current);
    if (folder + static_cast<size_t>(length) >= sizeof current) return false;
    memmove(current + folder, link, static_cast<size_t>(length) + 1);
  }
  return false;
}

FileProblem OpenHeldFile(const char* path, bool hold, HeldFile* held) {
  *held = kNothingHeld;
  struct stat info;
  FileProblem problem;
  int fd = OpenRegular(AT_FDCWD, path, 0, &info, &problem);
  if (fd < 0) return problem;
  // A file the user made read-only is not replaced behind its back.
  // Root may write any file; one without any write permission is still one
  // its user made read-only.
  if (hold && ((info.st_mode & 0222) == 0 || access(path, W_OK) != 0)) {
    close(fd);
    return FileProblem::Denied;
  }
  if (hold && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    return FileProblem::Busy;
  }
  // A job that finished meanwhile may have put a new file in this place:
  // then the one held is no longer the document.
  struct stat now;
  if (hold && (stat(path, &now) != 0 || now.st_ino != info.st_ino || now.st_dev != info.st_dev)) {
    close(fd);
    return FileProblem::Busy;
  }
  held->stream = fdopen(fd, "rb");
  if (held->stream == nullptr) {
    close(fd);
    return FileProblem::Failed;
  }
  setvbuf(held->stream, nullptr, _IONBF, 0);
  held->size = info.st_size;
  held->links = static_cast<int32_t>(info.st_nlink);
  held->stamp = StampOf(info);
  return FileProblem::None;
}

FileProblem OpenOwnFile(const char* path, HeldFile* held) {
  *held = kNothingHeld;
  struct stat info;
  FileProblem problem;
  int fd = OpenRegular(AT_FDCWD, path, O_NOFOLLOW, &info, &problem);
  if (fd < 0) return problem;
  held->stream = Unbuffered(fdopen(fd, "rb"));
  if (held->stream == nullptr) {
    close(fd);
    return FileProblem::Failed;
  }
  held->size = info.st_size;
  held->links = static_cast<int32_t>(info.st_nlink);
  held->stamp = StampOf(info);
  return FileProblem::None;
}

bool HeldFileUnchanged(const HeldFile* held, const char* path) {
  struct stat open;
  struct stat named;
  return held->stream != nullptr && fstat(fileno(held->stream), &open) == 0 &&
         SameStamp(StampOf(open), held->stamp) && stat(path, &named) == 0 &&
         SameStamp(StampOf(named), held->stamp);
}

void LetGo(HeldFile* held) {
  if (held->stream != nullptr) fclose(held->stream);
  held->stream = nullptr;
}

void EndHoldBeforeReplacing(HeldFile*) {}

bool FlushFolderOf(const char* path) {
  char target[kLongestTarget];
  if (!FollowLinks(path, target, sizeof target)) return false;
  int folder = OpenFolder(target, static_cast<size_t>(OwnName(target) - target));
  if (folder < 0) return false;
  bool ok = FlushFolder(folder);
  close(folder);
  return ok;
}

void StartWriteBack(Replacement* r) {
#if defined(__linux__)
  if (r->stream != nullptr) sync_file_range(fileno(r->stream), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)r;
#endif
}

bool CopyIntoReplacement(FILE* from, Replacement* r, int64_t* copied) {
  int in = fileno(from);
  struct stat info;
  off_t done = 0;
  bool ok = fstat(in, &info) == 0 && CopyContents(in, fileno(r->stream), info.st_size, &done);
  if (!ok) r->problem = ProblemOf(errno);
  *copied = done;
  if (lseek(in, 0, SEEK_SET) != 0) ok = false;
  return ok;
}
