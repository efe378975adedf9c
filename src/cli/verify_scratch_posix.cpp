/*
 * Makes the scratch file with mkstemp in TMPDIR, or /tmp when it is unset or empty. On Linux the
 * name is unlinked at once and path becomes /proc/self/fd/N; elsewhere RemoveScratchFile unlinks
 * the named file.
 */
#include <stdlib.h>
#include <stdio.h>
#include <unistd.h>

#include "cli/verify_scratch.h"

FILE* CreateScratchFile(char* path, size_t pathSize) {
  const char* folder = getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  int length = snprintf(path, pathSize, "%s/foliostamp-stdin-XXXXXX", folder);
  // A path cut short would spoil mkstemp's XXXXXX template, so it answers null instead.
  if (length < 0 || static_cast<size_t>(length) >= pathSize) return nullptr;
  int descriptor = mkstemp(path);  // mode 0600: the text is the user's own
  if (descriptor < 0) return nullptr;
#if defined(__linux__)
  // Opening /proc/self/fd/N opens the file anew, name or none.
  unlink(path);
  snprintf(path, pathSize, "/proc/self/fd/%d", descriptor);
#endif
  FILE* file = fdopen(descriptor, "w+b");
  // On failure the descriptor is closed and, where the file still has a name, the file is removed.
  if (file == nullptr) {
    close(descriptor);
#if !defined(__linux__)
    unlink(path);
#endif
  }
  return file;
}

void RemoveScratchFile(FILE* file, const char* path) {
  fclose(file);
#if defined(__linux__)
  (void)path;
#else
  unlink(path);
#endif
}
