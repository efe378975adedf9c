#include "files/file_ops.h"

#include "files/file_open.h"

#include "files/file_platform.h"
#include "files/file_primitives.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <string.h>

#include "common/wide_text_win.h"

#include <aclapi.h>

namespace {

// What every opening of ours that reads lets others do: read the file, and
// rename or delete its name (what we opened stays readable, so that is
// harmless), never write it. Deleting must be shared, or the copy of
// standard input, which is open delete-on-close, could not be opened by its
// name (see SpoolStandardInput). A job's hold shares the same.
constexpr DWORD kOthersMayRead = FILE_SHARE_READ | FILE_SHARE_DELETE;

HANDLE OpenForReading(const wchar_t* path, DWORD flags) {
  return CreateFileW(path, GENERIC_READ, kOthersMayRead, nullptr, OPEN_EXISTING, flags, nullptr);
}

// A handle that reads nothing of the file, only what the system tells of it
// (identity, size, times), so it shares everything and disturbs no one.
// With FILE_FLAG_BACKUP_SEMANTICS a folder opens too.
HANDLE OpenForLooking(const wchar_t* path, DWORD flags) {
  return CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags,
                     nullptr);
}

FILE* Unbuffered(FILE* file) {
  if (file != nullptr) setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// A path for the wide functions; empty (and so never found) when the text
// is not UTF-8 or too long.
struct WidePath {
  explicit WidePath(const char* path) { Utf8ToWide(path, text, kWidePathSize); }
  wchar_t text[kWidePathSize];
};

// The full form of a path for the wide functions; empty when it cannot be
// made. folded: in upper case, for what must be the same for every
// spelling of a name (Windows names ignore case).
struct FullPath {
  explicit FullPath(const char* path, bool folded = false) {
    WidePath wide(path);
    DWORD length = GetFullPathNameW(wide.text, kWidePathSize, text, nullptr);
    if (length == 0 || length >= kWidePathSize) length = 0;
    text[length] = L'\0';
    if (folded) CharUpperBuffW(text, length);
  }
  wchar_t text[kWidePathSize];
};

// The size of the file at path, or -1 when it does not exist or is a folder.
int64_t SizeOf(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return -1;
  }
  return (int64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

bool IdentityOf(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE file = OpenForLooking(path, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(file, info) != 0;
  CloseHandle(file);
  return ok;
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& one, const BY_HANDLE_FILE_INFORMATION& two) {
  return one.dwVolumeSerialNumber == two.dwVolumeSerialNumber && one.nFileIndexHigh == two.nFileIndexHigh &&
         one.nFileIndexLow == two.nFileIndexLow;
}

bool MissingError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

// The folder part of the full form of path (ending in a separator), in
// folder; false when there is none.
bool FolderOf(const wchar_t* path, wchar_t* folder) {
  wchar_t* name = nullptr;
  DWORD length = GetFullPathNameW(path, kWidePathSize, folder, &name);
  if (length == 0 || length >= kWidePathSize || name == nullptr) return false;
  *name = L'\0';
  return true;
}

// True when nothing exists at path (as opposed to something that cannot be
// looked at).
bool MissingAt(const wchar_t* path) {
  return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES && MissingError(GetLastError());
}

}  // namespace


void PauseMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }


FILE* OpenScratchFile(char* buffer, size_t bufferSize) {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"fst", 0, name) == 0) {
    return nullptr;
  }
  // "D": removed when closed, also when the program ends without closing it.
  FILE* file = _wfsopen(name, L"w+bD", _SH_DENYRW);
  if (file == nullptr) {
    DeleteFileW(name);
    return nullptr;
  }
  setvbuf(file, buffer, _IOFBF, bufferSize);
  return file;
}

bool FileIsMissing(const char* path) {
  WidePath wide(path);
  return MissingAt(wide.text);
}

int64_t OpenFileSize(FILE* file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  LARGE_INTEGER size;
  if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &size)) return -1;
  return size.QuadPart;
}


bool SameExistingFile(const char* a, const char* b) {
  WidePath first(a);
  WidePath second(b);
  BY_HANDLE_FILE_INFORMATION one;
  BY_HANDLE_FILE_INFORMATION two;
  return IdentityOf(first.text, &one) && IdentityOf(second.text, &two) && SameIdentity(one, two);
}

bool StandardOutputIs(const char* path) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE || output == nullptr || GetFileType(output) != FILE_TYPE_DISK) return false;
  WidePath wide(path);
  BY_HANDLE_FILE_INFORMATION one;
  BY_HANDLE_FILE_INFORMATION two;
  return GetFileInformationByHandle(output, &one) && IdentityOf(wide.text, &two) && SameIdentity(one, two);
}

bool TargetKey(const char* path, char* key, size_t size) {
  WidePath wide(path);
  BY_HANDLE_FILE_INFORMATION info;
  if (IdentityOf(wide.text, &info)) {
    int length = snprintf(key, size, "i%08lx:%08lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                          static_cast<unsigned long>(info.nFileIndexHigh),
                          static_cast<unsigned long>(info.nFileIndexLow));
    return length > 0 && static_cast<size_t>(length) < size;
  }
  FullPath full(path, true);
  if (full.text[0] == L'\0' || size < 2) return false;
  key[0] = 'n';
  return WideToUtf8(full.text, key + 1, size - 1);
}

// Judged by whether the copy call succeeded and by sizes, never by write
// times (FAT keeps those in 2-second steps).
CopyOutcome CopyFileReplacing(const char* from, const char* to) {
  WidePath source(from);
  WidePath target(to);
  int64_t size = SizeOf(source.text);
  if (size < 0) return MissingAt(source.text) ? CopyOutcome::SourceMissing : CopyOutcome::Failed;
  int64_t before = SizeOf(target.text);
  if (CopyFileW(source.text, target.text, FALSE)) {
    if (SizeOf(target.text) == size) return CopyOutcome::Copied;
    DeleteFileW(target.text);
    return CopyOutcome::Failed;
  }
  // A copy may give up after it has begun to write the target (a full
  // disk). A target that is new, or whose size changed, is then a fragment.
  int64_t after = SizeOf(target.text);
  if (after >= 0 && (before < 0 || after != before)) DeleteFileW(target.text);
  return CopyOutcome::Failed;
}

namespace {

// True when the system refuses this process access to what path names.
bool Refused(const wchar_t* path, DWORD access, DWORD flags) {
  HANDLE file = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED;
  CloseHandle(file);
  return false;
}

}  // namespace

// A rewrite makes files in the folder (its scratch file, the backup, the
// rewrite mark), which takes FILE_ADD_FILE on the folder, and removes
// names: its own new files, which it may delete where the folder lets files
// inherit DELETE (Modify does, with no FILE_DELETE_CHILD), and the file its
// new text replaces, which takes DELETE on that file (granted also through
// the folder's FILE_DELETE_CHILD). So the folder is asked for FILE_ADD_FILE
// alone, and the file for DELETE: asking the folder for FILE_DELETE_CHILD
// would call an ordinary writable folder unwritable. Only a refusal counts;
// any other failure is left for the rewrite to report with its cause.
bool FolderIsWritable(const char* path) {
  char target[kLongestTarget];
  if (!FollowLinks(path, target, sizeof target)) return true;
  WidePath file(target);
  static wchar_t folder[kWidePathSize];
  if (!FolderOf(file.text, folder)) return true;
  return !Refused(folder, FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS) && !Refused(file.text, DELETE, 0);
}

bool SomethingIsAt(const char* path) {
  WidePath wide(path);
  return GetFileAttributesW(wide.text) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveFile(const char* path) {
  WidePath wide(path);
  return DeleteFileW(wide.text) != 0;
}

bool ReadAt(FILE* file, uint64_t offset, char* buffer, size_t length) {
  if (_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) != 0) return false;
  return fread(buffer, 1, length, file) == length;
}

bool Rewind(FILE* file) { return _fseeki64(file, 0, SEEK_SET) == 0; }

// ---------------------------------------------------------------------------
// Safe replacement.

namespace {

FileProblem ProblemOf(DWORD error) {
  if (MissingError(error)) return FileProblem::Missing;
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return FileProblem::Denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return FileProblem::Busy;
    case ERROR_DIRECTORY: return FileProblem::NotAFile;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FileProblem::Full;
    case ERROR_FILENAME_EXCED_RANGE: return FileProblem::NameTooLong;
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME: return FileProblem::Link;
    default: return FileProblem::Failed;
  }
}

// A C stream over the handle, which it then owns (closed on failure too).
FILE* BufferedStreamOf(HANDLE handle, int flags, const char* mode) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  FILE* file = _fdopen(fd, mode);
  if (file == nullptr) _close(fd);
  return file;
}

FILE* StreamOf(HANDLE handle, int flags, const char* mode) { return Unbuffered(BufferedStreamOf(handle, flags, mode)); }

HANDLE HandleOf(FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

int64_t TimeOf(const FILETIME& time) {
  return static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

// The identity, size and times of an open file.
bool StampOfHandle(HANDLE file, FileStamp* stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  stamp->device = info.dwVolumeSerialNumber;
  stamp->index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp->size = (int64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  stamp->writeTime = TimeOf(info.ftLastWriteTime);
  FILE_BASIC_INFO basic;
  stamp->changeTime = GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)
                          ? basic.ChangeTime.QuadPart
                          : 0;
  stamp->owner = 0;
  stamp->mode = info.dwFileAttributes;
  return true;
}

// The stamp of what a path names, a link itself when it is one.
bool StampOfPath(const wchar_t* path, FileStamp* stamp) {
  HANDLE file = OpenForLooking(path, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = StampOfHandle(file, stamp);
  CloseHandle(file);
  return ok;
}

// The folder's own entry for the name, so a link (also one to nothing) is
// seen as a link, never followed.
bool IsLink(const wchar_t* path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

// Only a file on a disk: a pipe or a device (NUL, CON, COM1) never waits.
FILE* OpenSharedForReading(const char* path) {
  WidePath wide(path);
  HANDLE file = OpenForReading(wide.text, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return nullptr;
  }
  return StreamOf(file, _O_RDONLY | _O_BINARY, "rb");
}

// The path a handle reached, for a link.
bool FollowLinks(const char* path, char* out, size_t outSize, bool toNothing) {
  WidePath wide(path);
  DWORD attributes = GetFileAttributesW(wide.text);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    if (strlen(path) >= outSize) return false;
    strcpy(out, path);
    return true;
  }
  HANDLE file = OpenForLooking(wide.text, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) {
    // A link to nothing: no place to follow it to.
    (void)toNothing;
    return false;
  }
  wchar_t final[kWidePathSize];
  DWORD length = GetFinalPathNameByHandleW(file, final, kWidePathSize, FILE_NAME_NORMALIZED);
  CloseHandle(file);
  if (length == 0 || length >= kWidePathSize) return false;
  return WideToUtf8(final, out, outSize);
}

namespace {

// A lock among our own jobs, process-wide in the user's session, named
// after the document's full path in upper case (Windows names ignore case).
// A kernel mutex: the system lets it go when a killed job's process ends.
FileProblem TakeJobLock(const char* path, void** lock) {
  FullPath full(path, true);
  if (full.text[0] == L'\0') return FileProblem::Failed;
  uint64_t hash = 14695981039346656037ull;
  for (const wchar_t* c = full.text; *c != L'\0'; ++c) {
    hash = (hash ^ static_cast<uint16_t>(*c)) * 1099511628211ull;
  }
  wchar_t name[64];
  _snwprintf(name, 64, L"Local\\Foliostamp-job-%016llx", static_cast<unsigned long long>(hash));
  name[63] = L'\0';
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) return FileProblem::Failed;
  DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return FileProblem::Busy;
  }
  *lock = mutex;
  return FileProblem::None;
}

void DropJobLock(void** lock) {
  if (*lock == nullptr) return;
  ReleaseMutex(static_cast<HANDLE>(*lock));
  CloseHandle(static_cast<HANDLE>(*lock));
  *lock = nullptr;
}

// Ctrl+C and Ctrl+Break in a console wait while a file is rewritten in
// place; a job in the window has no console and needs nothing.
BOOL WINAPI SwallowInterruption(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// Makes a new file for writing that no one else may open meanwhile, never
// over an existing one and never through a link; *exists when the name is
// taken.
HANDLE CreateNewFile(const wchar_t* path, DWORD access, DWORD attributes, bool* exists, FileProblem* problem) {
  HANDLE file = CreateFileW(path, access, 0, nullptr, CREATE_NEW, attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  *exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
  *problem = file == INVALID_HANDLE_VALUE ? ProblemOf(error) : FileProblem::None;
  return file;
}

}  // namespace

// ---------------------------------------------------------------------------
// Safe replacement: the steps replace.cpp's policy is made of. Nothing is
// held for a folder: every step works on full paths.

intptr_t OpenFolderOf(const char*, FileProblem*) { return 0; }

void CloseFolder(intptr_t) {}

// MOVEFILE_WRITE_THROUGH makes each rename last by itself.
bool FlushHeldFolder(intptr_t) { return true; }

bool IsLinkAt(const char* path) {
  WidePath wide(path);
  return IsLink(wide.text);
}

// Devices (NUL, CON, a pipe) have no attributes to read but open.
FileProblem LookAt(intptr_t, const char* path, bool, TargetState* state) {
  *state = TargetState{};
  WidePath target(path);
  DWORD attributes = GetFileAttributesW(target.text);
  if (IsLink(target.text)) {
    state->exists = true;
    state->link = true;
    return FileProblem::None;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    state->exists = true;
    state->folder = true;
    return FileProblem::None;
  }
  HANDLE probe = OpenForLooking(target.text, 0);
  if (probe == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return MissingError(error) ? FileProblem::None : ProblemOf(error);
  }
  state->exists = true;
  state->regular = GetFileType(probe) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (state->regular && GetFileInformationByHandle(probe, &info)) state->links = info.nNumberOfLinks;
  if (state->regular) StampOfHandle(probe, &state->stamp);
  CloseHandle(probe);
  return FileProblem::None;
}

bool StampIn(intptr_t, const char* path, FileStamp* stamp) {
  FullPath full(path);
  return StampOfPath(full.text, stamp);
}

FileProblem OpenInPlace(intptr_t, const char* path, const TargetState&, FILE** stream) {
  WidePath target(path);
  HANDLE file = CreateFileW(target.text, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ProblemOf(GetLastError());
  *stream = StreamOf(file, _O_WRONLY | _O_BINARY, "wb");
  return *stream != nullptr ? FileProblem::None : FileProblem::Failed;
}

FileProblem CreateMarkFile(intptr_t, const char* path, const char* text, const TargetState&, bool* exists) {
  WidePath wide(path);
  FileProblem problem;
  HANDLE file =
      CreateNewFile(wide.text, GENERIC_WRITE, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_WRITE_THROUGH, exists, &problem);
  if (file == INVALID_HANDLE_VALUE) return problem;
  DWORD written = 0;
  bool ok = WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr) && written == strlen(text) &&
            FlushFileBuffers(file) != 0;
  CloseHandle(file);
  if (ok) return FileProblem::None;
  DeleteFileW(wide.text);
  return FileProblem::Failed;
}

// A file, no link, holding the text.
bool FileHoldsMark(intptr_t, const char* path, const char* text, const FileStamp&) {
  WidePath mark(path);
  HANDLE file = OpenForReading(mark.text, FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  char held[128];
  DWORD got = 0;
  bool plain = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
               (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
               ReadFile(file, held, sizeof held, &got, nullptr);
  CloseHandle(file);
  return plain && got == strlen(text) && memcmp(held, text, got) == 0;
}

namespace {

// The owner where this process may set it: another user takes a privilege
// most do not hold, so a refusal is no failure. Through a handle of its own,
// since asking WRITE_OWNER when the file is made could refuse the making;
// it reads and writes no data, so the file's sharing nothing lets it open.
void TakeOwner(const wchar_t* path, PSID owner) {
  HANDLE file = CreateFileW(path, WRITE_OWNER, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr, nullptr);
  CloseHandle(file);
}

// The entries of acl set on its file itself, not inherited, in out (as
// large as acl).
bool OwnEntries(PACL acl, PACL out) {
  if (!InitializeAcl(out, acl->AclSize, acl->AclRevision)) return false;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(acl, i, &entry)) return false;
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERITED_ACE) != 0) continue;
    if (!AddAce(out, acl->AclRevision, MAXDWORD, entry, header->AceSize)) return false;
  }
  return true;
}

// A new file takes the security of the file it stands for, so it is never
// more open than that one: its owner where allowed, and its DACL. A DACL
// that follows its folder (auto-inherited, not protected) is followed the
// same way: the new file inherits from its own folder and takes only the
// other's own entries, so it gets no explicit copies of inherited ones. Any
// other DACL (protected, or older than automatic inheritance) is copied
// whole and protected, so nothing is added to it. A file whose security
// cannot be read (a file system that keeps none) gives nothing. Fixed
// buffers: a descriptor holds at most an owner and a 64 KiB DACL. False,
// with the system's error, when the DACL cannot be set.
bool TakeSecurity(HANDLE from, HANDLE file, const wchar_t* path) {
  alignas(8) static BYTE descriptor[68 * 1024];
  alignas(8) static BYTE ownEntries[64 * 1024];
  DWORD needed = 0;
  if (!GetKernelObjectSecurity(from, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor,
                               sizeof descriptor, &needed)) {
    return true;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  PSID owner = nullptr;
  BOOL ownerDefaulted = FALSE;
  BOOL present = FALSE;
  PACL dacl = nullptr;
  BOOL daclDefaulted = FALSE;
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision) ||
      !GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) ||
      !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &daclDefaulted)) {
    return false;
  }
  if (owner != nullptr) TakeOwner(path, owner);
  // No DACL lets everyone in: what the new file inherits is no more open.
  if (!present || dacl == nullptr) return true;
  bool follows = (control & SE_DACL_AUTO_INHERITED) != 0 && (control & SE_DACL_PROTECTED) == 0;
  if (!follows) {
    // Set as it is, through the kernel: SetSecurityInfo would compute what
    // the folder passes on, and Wine's adds that even to a protected DACL.
    SECURITY_DESCRIPTOR whole;
    return InitializeSecurityDescriptor(&whole, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&whole, TRUE, dacl, FALSE) &&
           SetSecurityDescriptorControl(&whole, SE_DACL_PROTECTED, SE_DACL_PROTECTED) &&
           SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, &whole);
  }
  PACL taken = reinterpret_cast<PACL>(ownEntries);
  if (!OwnEntries(dacl, taken)) return false;
  DWORD error = SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, taken, nullptr);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

// The file a look at a target found, opened by its identity to read its
// security, since only a path beside it (nearby, in its folder, whose
// handle names the volume) is known here.
HANDLE OpenTargetById(const wchar_t* nearby, const FileStamp& stamp) {
  static wchar_t folderPath[kWidePathSize];
  if (!FolderOf(nearby, folderPath)) return INVALID_HANDLE_VALUE;
  HANDLE folder = OpenForLooking(folderPath, FILE_FLAG_BACKUP_SEMANTICS);
  if (folder == INVALID_HANDLE_VALUE) return folder;
  FILE_ID_DESCRIPTOR id = {};
  id.dwSize = sizeof id;
  id.Type = FileIdType;
  id.FileId.QuadPart = static_cast<LONGLONG>(stamp.index);
  HANDLE file = OpenFileById(folder, &id, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, FILE_FLAG_OPEN_REPARSE_POINT);
  CloseHandle(folder);
  return file;
}

}  // namespace

// A new file takes the document's attributes (hidden, say), never
// read-only, so the next job can replace it, and the security of the file
// it stands for: the document, or the file it will replace. Opened sharing
// nothing, so another job clearing leftovers cannot remove it; as its
// owner, this process may set its DACL.
FileProblem CreateScratchFile(intptr_t, const char* path, const TargetState& target, const HeldFile* document,
                              FILE** stream, bool* exists) {
  DWORD made = document != nullptr ? document->stamp.mode & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE |
                                                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                                   : 0;
  if (made == 0) made = FILE_ATTRIBUTE_NORMAL;
  WidePath scratch(path);
  FileProblem problem;
  HANDLE file = CreateNewFile(scratch.text, GENERIC_WRITE | WRITE_DAC, made, exists, &problem);
  if (file == INVALID_HANDLE_VALUE) return problem;
  HANDLE replaced = document == nullptr && target.exists && target.regular ? OpenTargetById(scratch.text, target.stamp)
                                                                           : INVALID_HANDLE_VALUE;
  HANDLE from = document != nullptr && document->stream != nullptr ? HandleOf(document->stream) : replaced;
  bool secured = from == INVALID_HANDLE_VALUE || TakeSecurity(from, file, scratch.text);
  problem = secured ? FileProblem::None : ProblemOf(GetLastError());
  if (replaced != INVALID_HANDLE_VALUE) CloseHandle(replaced);
  if (!secured) {
    CloseHandle(file);
    DeleteFileW(scratch.text);
    return problem;
  }
  *stream = StreamOf(file, _O_WRONLY | _O_BINARY, "wb");
  if (*stream != nullptr) return FileProblem::None;
  DeleteFileW(scratch.text);
  return FileProblem::Failed;
}

// A running job opens its scratch file sharing nothing, so it cannot be
// removed; a link there is removed as the link, never followed.
void RemoveLeftOver(intptr_t, const char* path) {
  WidePath wide(path);
  if (!IsLink(wide.text)) DeleteFileW(wide.text);
}

bool RemoveIn(intptr_t, const char* path) { return RemoveFile(path); }

bool FlushAndClose(FILE* stream, bool inPlace, FileProblem* problem) {
  HANDLE handle = HandleOf(stream);
  bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  bool ok = fflush(stream) == 0;
  if (disk && inPlace && !SetEndOfFile(handle)) ok = false;
  if (disk && !FlushFileBuffers(handle)) ok = false;
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (fclose(stream) != 0) ok = false;
  *problem = ok ? FileProblem::None : error == ERROR_SUCCESS ? FileProblem::Failed : ProblemOf(error);
  return ok;
}

int64_t StreamOffset(FILE* stream) { return _ftelli64(stream); }

// One rename puts the new text in place. ReplaceFileW would keep more
// (security, streams), but it renames in steps, and a crash between them
// leaves no file under the document's name (as Wine shows). The scratch
// file takes the target's attributes first. Windows refuses to rename over
// a file anyone has open, even for a moment: that refusal is passing; a
// read-only target is refused for good.
MoveOutcome MoveIntoPlaceIn(intptr_t, const char* scratchPath, const char* targetPath, FileProblem* problem) {
  FullPath scratch(scratchPath);
  FullPath target(targetPath);
  DWORD attributes = GetFileAttributesW(target.text);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(scratch.text, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  if (MoveFileExW(scratch.text, target.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return MoveOutcome::Moved;
  }
  DWORD error = GetLastError();
  *problem = ProblemOf(error);
  bool passing = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                 (error == ERROR_ACCESS_DENIED && (GetFileAttributesW(target.text) & FILE_ATTRIBUTE_READONLY) == 0);
  return passing ? MoveOutcome::Passing : MoveOutcome::Refused;
}

void HoldOffInterruptions() { SetConsoleCtrlHandler(SwallowInterruption, TRUE); }

void AllowInterruptions() { SetConsoleCtrlHandler(SwallowInterruption, FALSE); }

// With a hold, reading and writing are asked for, and only reading and
// deleting shared: a second job, or a program writing the file, cannot open
// it meanwhile.
FileProblem OpenHeldFile(const char* path, bool hold, HeldFile* held) {
  *held = kNothingHeld;
  WidePath wide(path);
  DWORD attributes = GetFileAttributesW(wide.text);
  if (attributes == INVALID_FILE_ATTRIBUTES) return ProblemOf(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileProblem::NotAFile;
  // A file the user made read-only is not replaced behind its back.
  if (hold && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return FileProblem::Denied;
  if (hold) {
    FileProblem locked = TakeJobLock(path, &held->jobLock);
    if (locked != FileProblem::None) return locked;
  }
  DWORD access = hold ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  HANDLE file = CreateFileW(wide.text, access, kOthersMayRead, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    DropJobLock(&held->jobLock);
    return ProblemOf(error);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      !StampOfHandle(file, &held->stamp)) {
    CloseHandle(file);
    DropJobLock(&held->jobLock);
    return FileProblem::NotAFile;
  }
  held->stream = StreamOf(file, _O_RDONLY | _O_BINARY, "rb");
  if (held->stream == nullptr) {
    DropJobLock(&held->jobLock);
    return FileProblem::Failed;
  }
  held->size = (int64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  held->links = static_cast<int32_t>(info.nNumberOfLinks);
  return FileProblem::None;
}

FileProblem OpenOwnFile(const char* path, HeldFile* held) {
  *held = kNothingHeld;
  WidePath wide(path);
  if (IsLink(wide.text)) return FileProblem::Link;
  HANDLE file = OpenForReading(wide.text, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return ProblemOf(GetLastError());
  if (GetFileType(file) != FILE_TYPE_DISK || !StampOfHandle(file, &held->stamp) ||
      (held->stamp.mode & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(file);
    return FileProblem::NotAFile;
  }
  if ((held->stamp.mode & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(file);
    return FileProblem::Link;
  }
  held->stream = StreamOf(file, _O_RDONLY | _O_BINARY, "rb");
  if (held->stream == nullptr) return FileProblem::Failed;
  held->size = held->stamp.size;
  return FileProblem::None;
}

bool HeldFileUnchanged(const HeldFile* held, const char* path) {
  FileStamp open;
  FileStamp named;
  WidePath wide(path);
  HANDLE file = OpenForLooking(wide.text, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = StampOfHandle(file, &named);
  CloseHandle(file);
  return ok && held->stream != nullptr && StampOfHandle(HandleOf(held->stream), &open) &&
         SameStamp(open, held->stamp) && SameStamp(named, held->stamp);
}

void EndHoldBeforeReplacing(HeldFile* held) {
  if (held->stream != nullptr) fclose(held->stream);
  held->stream = nullptr;
}

void LetGo(HeldFile* held) {
  EndHoldBeforeReplacing(held);
  DropJobLock(&held->jobLock);
}

void StartWriteBack(Replacement*) {}

bool FlushFolderOf(const char*) { return true; }

bool CopyIntoReplacement(FILE* from, Replacement* r, int64_t* copied) {
  static char block[1 << 20];
  *copied = 0;
  for (;;) {
    size_t got = fread(block, 1, sizeof block, from);
    if (got > 0 && fwrite(block, 1, got, r->stream) != got) {
      r->problem = IsDiskFull(errno) ? FileProblem::Full : FileProblem::Failed;
      break;
    }
    *copied += static_cast<int64_t>(got);
    if (got < sizeof block) {
      bool ok = !ferror(from);
      return Rewind(from) && ok;
    }
  }
  Rewind(from);
  return false;
}

namespace {

// The copy's delete-on-close handle while standard input is copied into it;
// the Spool holds it from then on.
FILE* filledSpoolKeeper = nullptr;

}  // namespace

// A new file in the folder for temporary files that lasts as long as this
// run: it is made delete-on-close and that handle stays open until EndSpool,
// so the system removes the file when the run ends, however it ends (a kill
// too). Others can then open it by its name only sharing deleting, as every
// reading open here does; the handle asks for no writing, so those that keep
// writers out open it too. It is filled through a second handle, closed
// before any job reads the copy.
bool SpoolStandardInput(Spool* spool, bool) {
  static wchar_t folder[MAX_PATH + 1];
  static wchar_t widePath[kWidePathSize];
  spool->file = nullptr;
  spool->named = false;
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return false;
  HANDLE keeper = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 1000 && keeper == INVALID_HANDLE_VALUE; ++attempt) {
    _snwprintf(widePath, kWidePathSize, L"%lsfoliostamp-stdin-%lu-%u.md", folder, GetCurrentProcessId(), attempt);
    widePath[kWidePathSize - 1] = L'\0';
    keeper = CreateFileW(widePath, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (keeper == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (keeper == INVALID_HANDLE_VALUE) return false;
  filledSpoolKeeper = StreamOf(keeper, _O_RDONLY | _O_BINARY, "rb");
  HANDLE writer = CreateFileW(widePath, GENERIC_WRITE, kOthersMayRead, nullptr, OPEN_EXISTING, 0, nullptr);
  if (writer != INVALID_HANDLE_VALUE) spool->file = StreamOf(writer, _O_WRONLY | _O_BINARY, "wb");
  if (filledSpoolKeeper == nullptr || spool->file == nullptr ||
      !WideToUtf8(widePath, spool->path, sizeof spool->path)) {
    EndSpool(spool);
    return false;
  }
  if (!FillSpool(spool)) return false;
  bool closed = fclose(spool->file) == 0;
  spool->file = filledSpoolKeeper;
  filledSpoolKeeper = nullptr;
  if (!closed) EndSpool(spool);
  return closed;
}

void EndSpool(Spool* spool) {
  if (spool->file != nullptr) fclose(spool->file);
  spool->file = nullptr;
  if (filledSpoolKeeper != nullptr) fclose(filledSpoolKeeper);
  filledSpoolKeeper = nullptr;
  spool->named = false;
}

// Reading shares what fopen shares, and deleting too: a file open
// delete-on-close (the copy of standard input that verify reads) opens
// only so. errno as fopen sets it, for what its callers tell apart.
FILE* OpenFileUtf8(const char* path, const char* mode) {
  wchar_t widePath[kWidePathSize];
  wchar_t wideMode[16];
  if (!Utf8ToWide(path, widePath, kWidePathSize) || !Utf8ToWide(mode, wideMode, 16)) return nullptr;
  if (mode[0] != 'r' || strchr(mode, '+') != nullptr) return _wfopen(widePath, wideMode);
  HANDLE file = CreateFileW(widePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = MissingError(GetLastError()) ? ENOENT : EACCES;
    return nullptr;
  }
  return BufferedStreamOf(file, _O_RDONLY | (strchr(mode, 'b') != nullptr ? _O_BINARY : _O_TEXT), mode);
}
