#include "files/file_ops.h"

#include "files/file_platform.h"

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
  static char block[1 << 16];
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
  bool ok = true;
  size_t got;
  while (ok && (got = fread(block, 1, sizeof block, stdin)) > 0) ok = fwrite(block, 1, got, spool->file) == got;
  ok = ok && !ferror(stdin) && fflush(spool->file) == 0;
  if (!ok) EndSpool(spool);
  return ok;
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
// Safe replacement.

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

void CloseFolder(Replacement* r) {
  if (r->folder >= 0) close(static_cast<int>(r->folder));
  r->folder = -1;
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

// The signals a user sends to stop a program politely wait while a file is
// rewritten in place; they take effect once it is whole again.
sigset_t heldOff;
sigset_t before;

void HoldOffInterruptions() {
  sigemptyset(&heldOff);
  sigaddset(&heldOff, SIGINT);
  sigaddset(&heldOff, SIGTERM);
  sigaddset(&heldOff, SIGHUP);
  sigaddset(&heldOff, SIGQUIT);
  sigprocmask(SIG_BLOCK, &heldOff, &before);
}

void AllowInterruptions() { sigprocmask(SIG_SETMASK, &before, nullptr); }

// True when the file at mark (in folder) is our mark for the document:
// a regular file of the document's owner or ours, naming the document.
bool MarkIsOurs(int folder, const char* mark, const struct stat& document) {
  struct stat info;
  FileProblem problem;
  int fd = OpenRegular(folder, mark, O_NOFOLLOW, &info, &problem);
  if (fd < 0) return false;
  char text[128];
  char expected[128];
  ssize_t got = info.st_size < static_cast<off_t>(sizeof text) ? pread(fd, text, sizeof text, 0) : -1;
  close(fd);
  bool owner = info.st_uid == document.st_uid || info.st_uid == geteuid();
  return owner && got > 0 && FormRewriteMarkText(StampOf(document), expected, sizeof expected) &&
         static_cast<size_t>(got) == strlen(expected) && memcmp(text, expected, static_cast<size_t>(got)) == 0;
}

// The mark made new and on the disk, with its folder, before the rewrite.
// One of ours already there (a rewrite stopped before, now being put back)
// stands as it is; anything else there refuses (NotOurs).
FileProblem MarkRewrite(Replacement* r, const struct stat& document) {
  char mark[kLongestTarget];
  if (!FormRewriteMarkPath(r->target, mark, sizeof mark)) return FileProblem::NameTooLong;
  int folder = static_cast<int>(r->folder);
  const char* name = NameIn(mark);
  int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    FileProblem problem = ProblemOf(errno);
    struct stat there;
    if (errno == EEXIST) {
      if (MarkIsOurs(folder, name, document)) return FileProblem::None;
      bool link = fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode);
      problem = link ? FileProblem::Link : FileProblem::NotOurs;
    }
    snprintf(r->scratch, sizeof r->scratch, "%s", mark);
    return problem;
  }
  // Root marks another user's document in that user's name, so the mark
  // counts for the document's owner too.
  if (fchown(fd, document.st_uid, document.st_gid) != 0) {
    // Not allowed: the mark stays ours, which counts as well.
  }
  char text[128];
  bool ok = FormRewriteMarkText(StampOf(document), text, sizeof text);
  off_t written = 0;
  ok = ok && WriteAll(fd, text, strlen(text), &written) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0) ok = false;
  if (ok && FlushFolder(folder)) return FileProblem::None;
  unlinkat(folder, name, 0);
  return ProblemOf(error);
}

// The document's state as the job found it, by its name in the held folder.
bool StillExpected(const Replacement* r) {
  struct stat now;
  return fstatat(static_cast<int>(r->folder), NameIn(r->target), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameStamp(StampOf(now), r->expected);
}

FileProblem Fail(Replacement* r, FileProblem problem) {
  CloseFolder(r);
  r->problem = problem;
  return problem;
}

}  // namespace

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

namespace {

// Ours: a regular file of this user, and not held by a running job, which
// keeps its scratch file locked while it writes it.
void RemoveIfLeftOverIn(int folder, const char* name) {
  struct stat info;
  FileProblem problem;
  int fd = OpenRegular(folder, name, O_NOFOLLOW, &info, &problem);
  if (fd < 0) return;
  if (info.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) unlinkat(folder, name, 0);
  close(fd);
}

}  // namespace


FileProblem OpenHeldFile(const char* path, bool hold, HeldFile* held) {
  held->stream = nullptr;
  held->jobLock = nullptr;
  held->size = 0;
  held->links = 1;
  held->stamp = FileStamp{};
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
  held->stream = nullptr;
  held->jobLock = nullptr;
  held->size = 0;
  held->links = 1;
  held->stamp = FileStamp{};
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

FileProblem BeginReplacement(const char* path, ReplaceWay way, Replacement* r, const HeldFile* document) {
  r->stream = nullptr;
  r->inPlace = false;
  r->marked = false;
  r->clearsMark = false;
  r->expecting = false;
  r->problem = FileProblem::None;
  r->folderFlushLater = false;
  r->folder = -1;
  r->scratch[0] = '\0';
  if (way == ReplaceWay::Backup) {
    if (strlen(path) >= sizeof r->target) return Fail(r, FileProblem::NameTooLong);
    strcpy(r->target, path);
  } else if (!FollowLinks(path, r->target, sizeof r->target, way == ReplaceWay::ThroughOtherKinds)) {
    struct stat info;
    bool link = lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
    if (link) snprintf(r->scratch, sizeof r->scratch, "%s", path);
    return Fail(r, link ? FileProblem::Link : FileProblem::Failed);
  }
  const char* name = NameIn(r->target);
  int folder = OpenFolder(r->target, static_cast<size_t>(name - r->target));
  if (folder < 0) return Fail(r, ProblemOf(errno));
  r->folder = folder;
  struct stat info;
  bool exists = fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return Fail(r, ProblemOf(errno));
  if (exists && S_ISLNK(info.st_mode)) {
    // A backup's name is ours; any other link was followed above, so one
    // here was put in meanwhile.
    snprintf(r->scratch, sizeof r->scratch, "%s", r->target);
    return Fail(r, FileProblem::Link);
  }
  // A device or a pipe the user named as an output is taken as the system
  // shows it through the path.
  if (exists && way == ReplaceWay::ThroughOtherKinds && !S_ISREG(info.st_mode)) stat(r->target, &info);
  if (exists && S_ISDIR(info.st_mode)) return Fail(r, FileProblem::NotAFile);
  bool regular = !exists || S_ISREG(info.st_mode);
  if (!regular && way != ReplaceWay::ThroughOtherKinds) return Fail(r, FileProblem::NotAFile);
  // The document itself must still be the file the job read.
  if (exists && document != nullptr && way == ReplaceWay::InPlaceWhenLinked) {
    r->expected = document->stamp;
    r->expecting = true;
    if (!SameStamp(StampOf(info), r->expected)) return Fail(r, FileProblem::Changed);
  }
  // A document a stopped rewrite left torn, put back whole by a rename.
  char mark[kLongestTarget];
  r->clearsMark = exists && regular && way == ReplaceWay::InPlaceWhenLinked &&
                  FormRewriteMarkPath(r->target, mark, sizeof mark) && MarkIsOurs(folder, NameIn(mark), info);
  if (!regular || (exists && way == ReplaceWay::InPlaceWhenLinked && info.st_nlink > 1)) {
    // Not emptied when opened (see CopyFileReplacing): cut to length when
    // finished.
    int fd = regular ? openat(folder, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC) : open(r->target, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail(r, ProblemOf(errno));
    struct stat opened;
    if (regular && (fstat(fd, &opened) != 0 || opened.st_ino != info.st_ino || opened.st_dev != info.st_dev)) {
      close(fd);
      return Fail(r, FileProblem::Changed);
    }
    if (regular) {
      HoldOffInterruptions();
      FileProblem marked = MarkRewrite(r, info);
      if (marked != FileProblem::None) {
        AllowInterruptions();
        close(fd);
        return Fail(r, marked);
      }
      r->marked = true;
    }
    r->stream = WritingStream(fd);
    r->inPlace = true;
    if (r->stream != nullptr) return FileProblem::None;
    AbandonReplacement(r);
    return Fail(r, FileProblem::Failed);
  }
  // A new file is made with the document's bits, under the umask.
  bool fromDocument = document != nullptr && (way == ReplaceWay::Backup || !exists);
  mode_t mode = fromDocument ? static_cast<mode_t>(document->stamp.mode & 0777) : 0666;
  struct stat documentInfo;
  gid_t group = static_cast<gid_t>(-1);
  if (fromDocument && document->stream != nullptr && fstat(fileno(document->stream), &documentInfo) == 0) {
    group = documentInfo.st_gid;
  }
  // What a stopped job left under our names for this file goes first.
  for (uint32_t slot = 0; slot < kScratchSlots; ++slot) {
    if (FormScratchPath(r->target, slot, r->scratch, sizeof r->scratch)) RemoveIfLeftOverIn(folder, NameIn(r->scratch));
  }
  for (uint32_t slot = 0; slot < kScratchSlots; ++slot) {
    if (!FormScratchPath(r->target, slot, r->scratch, sizeof r->scratch)) {
      r->scratch[0] = '\0';
      return Fail(r, FileProblem::NameTooLong);
    }
    const char* scratch = NameIn(r->scratch);
    int fd = openat(folder, scratch, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      r->scratch[0] = '\0';
      return Fail(r, ProblemOf(errno));
    }
    // Held while written, so that another job clearing leftovers leaves it.
    flock(fd, LOCK_EX | LOCK_NB);
    if (exists && !fromDocument) TakeOverSettings(fd, info);
    if (fromDocument && document->stream != nullptr) TakeDocumentsOwner(fd, document->stamp, group);
    r->stream = WritingStream(fd);
    if (r->stream != nullptr) return FileProblem::None;
    unlinkat(folder, scratch, 0);
    r->scratch[0] = '\0';
    return Fail(r, FileProblem::Failed);
  }
  // Every scratch name is taken: by running jobs, or by files not ours.
  r->scratch[0] = '\0';
  return Fail(r, FileProblem::Busy);
}

bool FinishReplacement(Replacement* r) {
  if (r->stream == nullptr) return false;
  int fd = fileno(r->stream);
  struct stat info;
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  bool ok = fflush(r->stream) == 0;
  if (regular) {
    off_t end = ftello(r->stream);
    if (r->inPlace && (end < 0 || ftruncate(fd, end) != 0)) ok = false;
    if (fsync(fd) != 0) ok = false;
  }
  int error = errno;
  if (fclose(r->stream) != 0) {
    ok = false;
    error = errno;
  }
  r->stream = nullptr;
  r->problem = ok ? FileProblem::None : ProblemOf(error);
  if (r->problem == FileProblem::None && !ok) r->problem = FileProblem::Failed;
  if (r->marked) {
    if (ok) ClearRewriteMark(r->target);
    r->marked = false;
    AllowInterruptions();
  }
  int folder = static_cast<int>(r->folder);
  if (r->inPlace) {
    CloseFolder(r);
    return ok;
  }
  const char* scratch = NameIn(r->scratch);
  if (ok && r->expecting) {
    HoldForTestBeforeReplacing();
    if (!StillExpected(r)) {
      ok = false;
      r->problem = FileProblem::Changed;
    }
  }
  if (ok && renameat(folder, scratch, folder, NameIn(r->target)) == 0) {
    r->scratch[0] = '\0';
    char mark[kLongestTarget];
    if (r->clearsMark && FormRewriteMarkPath(r->target, mark, sizeof mark)) unlinkat(folder, NameIn(mark), 0);
    ok = r->folderFlushLater || FlushFolder(folder);
    if (!ok) r->problem = FileProblem::Failed;
    CloseFolder(r);
    return ok;
  }
  if (ok) r->problem = ProblemOf(errno);
  unlinkat(folder, scratch, 0);
  r->scratch[0] = '\0';
  CloseFolder(r);
  return false;
}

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

void AbandonReplacement(Replacement* r) {
  bool written = true;
  if (r->stream != nullptr) {
    written = ftello(r->stream) != 0;
    fclose(r->stream);
  }
  r->stream = nullptr;
  if (r->marked) {
    if (!written) ClearRewriteMark(r->target);
    r->marked = false;
    AllowInterruptions();
  }
  if (!r->inPlace && r->scratch[0] != '\0' && r->folder >= 0) {
    unlinkat(static_cast<int>(r->folder), NameIn(r->scratch), 0);
  }
  r->scratch[0] = '\0';
  CloseFolder(r);
}

namespace {

// The mark's folder opened and its own name, and the document as it is
// now; -1 when there is no document to mark.
int FindMark(const char* path, char* mark, size_t markSize, struct stat* document) {
  char target[kLongestTarget];
  if (!FollowLinks(path, target, sizeof target) || !FormRewriteMarkPath(target, mark, markSize)) return -1;
  if (stat(target, document) != 0) return -1;
  return OpenFolder(mark, static_cast<size_t>(OwnName(mark) - mark));
}

}  // namespace

bool RewriteWasStopped(const char* path) {
  char mark[kLongestTarget];
  struct stat document;
  int folder = FindMark(path, mark, sizeof mark, &document);
  if (folder < 0) return false;
  bool ours = MarkIsOurs(folder, NameIn(mark), document);
  close(folder);
  return ours;
}

void ClearRewriteMark(const char* path) {
  char mark[kLongestTarget];
  struct stat document;
  int folder = FindMark(path, mark, sizeof mark, &document);
  if (folder < 0) return;
  if (MarkIsOurs(folder, NameIn(mark), document) && unlinkat(folder, NameIn(mark), 0) == 0) FlushFolder(folder);
  close(folder);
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
