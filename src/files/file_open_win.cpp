#include "files/file_open.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <string.h>

#include "common/wide_text_win.h"

namespace {

bool MissingError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_DRIVE ||
         error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

// Reading shares what fopen shares, and deleting too: a file open
// delete-on-close (the copy of standard input that verify reads) opens
// only so. errno as fopen sets it for what its callers tell apart.
FILE* OpenForReading(const wchar_t* path, const char* mode) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = MissingError(GetLastError()) ? ENOENT : EACCES;
    return nullptr;
  }
  int flags = _O_RDONLY | (strchr(mode, 'b') != nullptr ? _O_BINARY : _O_TEXT);
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags);
  if (fd < 0) {
    CloseHandle(file);
    return nullptr;
  }
  FILE* stream = _fdopen(fd, mode);
  if (stream == nullptr) _close(fd);
  return stream;
}

}  // namespace

FILE* OpenFileUtf8(const char* path, const char* mode) {
  wchar_t widePath[kWidePathSize];
  wchar_t wideMode[16];
  if (!Utf8ToWide(path, widePath, kWidePathSize) || !Utf8ToWide(mode, wideMode, 16)) return nullptr;
  if (mode[0] == 'r' && strchr(mode, '+') == nullptr) return OpenForReading(widePath, mode);
  return _wfopen(widePath, wideMode);
}
