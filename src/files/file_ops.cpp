// The part of the file layer that is the same on every platform.
#include "files/file_ops.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "files/file_open.h"
#include "files/file_platform.h"

namespace {

const char kScratchMark[] = ".foliostamp-";
const char kScratchEnd[] = ".tmp";
constexpr size_t kScratchDigits = 8;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool SameTarget(const char* a, const char* b) {
  static char first[8192];
  static char second[8192];
  return TargetKey(a, first, sizeof first) && TargetKey(b, second, sizeof second) &&
         strcmp(first, second) == 0;
}

bool FileOpensForReading(const char* path) {
  FILE* file = OpenSharedForReading(path);
  if (file == nullptr) return false;
  fclose(file);
  return true;
}

const char* OwnName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
#if defined(_WIN32)
    if (*p == '\\' || *p == ':') name = p + 1;
#endif
    if (*p == '/') name = p + 1;
  }
  return name;
}

bool IsDiskFull(int error) {
#if defined(EDQUOT)
  if (error == EDQUOT) return true;
#endif
  return error == ENOSPC;
}

namespace {

size_t NameStartOf(const char* path) { return static_cast<size_t>(OwnName(path) - path); }

}  // namespace

bool SameFile(const FileStamp& a, const FileStamp& b) { return a.device == b.device && a.index == b.index; }

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return SameFile(a, b) && a.size == b.size && a.writeTime == b.writeTime && a.changeTime == b.changeTime;
}

bool FormRewriteMarkText(const FileStamp& document, char* out, size_t outSize) {
  int written = snprintf(out, outSize, "foliostamp rewriting %llx:%llx\n",
                         static_cast<unsigned long long>(document.device),
                         static_cast<unsigned long long>(document.index));
  return written > 0 && static_cast<size_t>(written) < outSize;
}

// Paths in one folder come together as a shell expands them, so a folder
// is flushed again only when it differs from the one before.
void FlushFoldersOf(const char* const* paths, int count) {
  char last[kLongestTarget];
  size_t lastLength = 0;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    char target[kLongestTarget];
    if (!FollowLinks(paths[i], target, sizeof target)) continue;
    size_t folder = NameStartOf(target);
    if (any && folder == lastLength && strncmp(target, last, folder) == 0) continue;
    FlushFolderOf(target);
    memcpy(last, target, folder);
    lastLength = folder;
    any = true;
  }
}

bool FillSpool(Spool* spool) {
  static char block[1 << 16];
  bool ok = true;
  size_t got;
  while (ok && (got = fread(block, 1, sizeof block, stdin)) > 0) ok = fwrite(block, 1, got, spool->file) == got;
  ok = ok && !ferror(stdin) && fflush(spool->file) == 0;
  if (!ok) EndSpool(spool);
  return ok;
}

void HoldForTestBeforeReplacing() {
  const char* signal = getenv("FOLIOSTAMP_TEST_HOLD_BEFORE_REPLACING");
  if (signal == nullptr || signal[0] == '\0') return;
  FILE* file = OpenFileUtf8(signal, "wb");
  if (file == nullptr) return;
  fclose(file);
  for (int waited = 0; waited < 60000 && FileOpensForReading(signal); waited += 10) PauseMilliseconds(10);
}

namespace {

size_t NameStart(const char* path) { return static_cast<size_t>(OwnName(path) - path); }

// What our names beside a file start with after their ".": the file's own
// name, or, when the name is so long that ours would pass the systems'
// limit of 255 bytes (or UTF-16 units), its first bytes up to a whole
// character and a hash of the whole name, so two long names never share it.
constexpr size_t kLongestStem = 255 - 1 - (sizeof kScratchMark - 1) - kScratchDigits - (sizeof kScratchEnd - 1);
constexpr size_t kStemSize = kLongestStem + 1;

void FormStem(const char* name, char* stem) {
  size_t length = strlen(name);
  if (length <= kLongestStem) {
    memcpy(stem, name, length + 1);
    return;
  }
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
  size_t kept = kLongestStem - 9;
  while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  snprintf(stem, kStemSize, "%.*s~%08x", static_cast<int>(kept), name, static_cast<unsigned>(hash));
}

}  // namespace

// "." name ".foliostamp-" eight hex digits ".tmp": hidden on POSIX, and
// never a name a job is given (no ".md" at its end, no ".bak").
bool IsScratchNameFor(const char* name, const char* original) {
  char stem[kStemSize];
  FormStem(original, stem);
  size_t length = strlen(stem);
  size_t mark = sizeof kScratchMark - 1;
  if (name[0] != '.' || strncmp(name + 1, stem, length) != 0) return false;
  const char* p = name + 1 + length;
  if (strncmp(p, kScratchMark, mark) != 0) return false;
  p += mark;
  for (size_t i = 0; i < kScratchDigits; ++i) {
    if (!IsHexDigit(p[i])) return false;
  }
  return strcmp(p + kScratchDigits, kScratchEnd) == 0;
}

// The scratch name for target with the given serial; false when too long.
bool FormScratchPath(const char* target, uint32_t serial, char* out, size_t outSize) {
  size_t folder = NameStart(target);
  char stem[kStemSize];
  FormStem(target + folder, stem);
  int written = snprintf(out, outSize, "%.*s.%s%s%08x%s", static_cast<int>(folder), target, stem,
                         kScratchMark, static_cast<unsigned>(serial), kScratchEnd);
  return written > 0 && static_cast<size_t>(written) < outSize;
}

// "." name ".foliostamp-rewriting": no scratch name, so a job clearing
// scratch files leaves it.
bool FormRewriteMarkPath(const char* target, char* out, size_t outSize) {
  size_t folder = NameStart(target);
  char stem[kStemSize];
  FormStem(target + folder, stem);
  int written = snprintf(out, outSize, "%.*s.%s%srewriting", static_cast<int>(folder), target, stem, kScratchMark);
  return written > 0 && static_cast<size_t>(written) < outSize;
}
