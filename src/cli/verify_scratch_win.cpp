/*
 * Makes the scratch file with GetTempFileNameW, which creates it empty in the temporary folder,
 * then opens it with _wfopen. The UTF-8 form of its name goes to path, and RemoveScratchFile
 * deletes it by that path after closing.
 */
#include <stdio.h>
#include <windows.h>

#include "cli/verify_scratch.h"
#include "common/wide_text_win.h"

FILE* CreateScratchFile(char* path, size_t pathSize) {
  wchar_t folder[kWidePathSize];
  wchar_t name[kWidePathSize];
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // A folder path longer than MAX_PATH is taken as failure.
  if (length == 0 || length > MAX_PATH) return nullptr;
  // Creates the file, so that its name is ours.
  if (GetTempFileNameW(folder, L"fst", 0, name) == 0) return nullptr;
  FILE* file = nullptr;
  if (!WideToUtf8(name, path, pathSize) || (file = _wfopen(name, L"w+b")) == nullptr) {
    // On either failure the file GetTempFileNameW created is deleted.
    DeleteFileW(name);
    return nullptr;
  }
  return file;
}

void RemoveScratchFile(FILE* file, const char* path) {
  fclose(file);
  wchar_t name[kWidePathSize];
  if (Utf8ToWide(path, name, kWidePathSize)) DeleteFileW(name);
}
