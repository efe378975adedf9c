// The fuzz target's failure reports and files: see fuzz_run.h.
#include "fuzz_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Prints at most 160 bytes, quoted: backslash and double quote are escaped, printable ASCII is
// shown as is, and any other byte becomes \xNN. A trailing "..." marks a cut, so a 200-byte line
// shows its first 160 bytes and then "...".
void ShowBytes(const char* label, const char* data, size_t length) {
  fprintf(stderr, "  %s (%zu bytes): \"", label, length);
  size_t shown = length < 160 ? length : 160;
  for (size_t k = 0; k < shown; ++k) {
    unsigned char c = static_cast<unsigned char>(data[k]);
    if (c == '\\' || c == '"') {
      fprintf(stderr, "\\%c", c);
    } else if (c >= 0x20 && c < 0x7F) {
      fputc(c, stderr);
    } else {
      fprintf(stderr, "\\x%02x", c);
    }
  }
  fprintf(stderr, shown < length ? "\"...\n" : "\"\n");
}

// Reports the job, every decoded option choice and option text, and the last report's text, then
// aborts so libFuzzer keeps the input. strlen needs each of these texts to be NUL-terminated.
[[noreturn]] void Violation(const FuzzRun& run, const char* what) {
  fprintf(stderr, "\n== invariant broken in %s: %s\n", run.currentJob, what);
  fprintf(stderr, "  options: color %d position %d format %d keep %d first %d annotate %d no backup %d\n",
          run.options.input.colorChoice, run.options.input.positionChoice, run.options.input.formatChoice,
          run.options.input.keepExistingBackup, run.options.input.numberFirstPage,
          run.options.input.annotateHeadings, run.options.input.noBackup);
  ShowBytes("toc", run.options.input.tocPageCount, strlen(run.options.input.tocPageCount));
  ShowBytes("skip", run.options.input.skipPages, strlen(run.options.input.skipPages));
  ShowBytes("header", run.options.header, strlen(run.options.header));
  ShowBytes("color", run.options.color, strlen(run.options.color));
  ShowBytes("font", run.options.font, strlen(run.options.font));
  ShowBytes("result", run.resultText, strlen(run.resultText));
  abort();
}

[[noreturn]] void DifferenceViolation(const FuzzRun& run, const char* what, const char* a, size_t aSize,
                                      const char* b, size_t bSize) {
  // k stops at the first differing byte, or at the shorter size when one text is a prefix of the
  // other.
  size_t k = 0;
  while (k < aSize && k < bSize && a[k] == b[k]) ++k;
  // Keeps up to 40 bytes of shared context before the split: k = 100 gives from = 60, and k = 10
  // gives 0. Since from never exceeds k and k never exceeds either size, the sizes below cannot
  // underflow.
  size_t from = k > 40 ? k - 40 : 0;
  fprintf(stderr, "\n== %s: they part at byte %zu\n", what, k);
  ShowBytes("expected, from there", a + from, aSize - from);
  ShowBytes("found, from there", b + from, bSize - from);
  Violation(run, what);
}

[[noreturn]] void LineViolation(const FuzzRun& run, const char* what, const char* line, size_t length) {
  fprintf(stderr, "\n== %s\n", what);
  ShowBytes("the line", line, length);
  Violation(run, what);
}

// Creates or truncates the file with mode 0600. It loops because write may take fewer bytes than
// asked. Any failure aborts at once, without a violation report.
void WriteFile(const char* path, const char* data, size_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) {
    perror(path);
    abort();
  }
  while (size > 0) {
    ssize_t done = write(fd, data, size);
    if (done <= 0) {
      perror(path);
      abort();
    }
    data += done;
    size -= static_cast<size_t>(done);
  }
  close(fd);
}

// Reads to end of file into a buffer of kTextCapacity bytes. A missing file gives false, and a
// read error aborts.
bool ReadFile(const FuzzRun& run, const char* path, char* buffer, size_t* size) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  size_t used = 0;
  for (;;) {
    // This is checked before each read, so a file of exactly kTextCapacity bytes is reported too:
    // the loop needs one more read to see end of file.
    if (used == kTextCapacity) Violation(run, "a file grew past any size a job can legally write");
    ssize_t got = read(fd, buffer + used, kTextCapacity - used);
    if (got < 0) {
      perror(path);
      abort();
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  close(fd);
  *size = used;
  return true;
}

bool FileExists(const char* path) { return access(path, F_OK) == 0; }

// Unlinks every name a job may write, whether or not it exists. rmdir then fails quietly if
// anything else is left.
void RemoveWorkDir(const FuzzRun& run) {
  unlink(run.markdownPath);
  unlink(run.backupPath);
  unlink(run.outputPath);
  for (int k = 0; k < 3; ++k) {
    unlink(run.chapterPaths[k]);
    unlink(run.chapterBackups[k]);
  }
  rmdir(run.workDir);
}

void MakeWorkDir(FuzzRun& run) {
  // Uses /dev/shm when it is writable, otherwise /tmp. mkdtemp replaces the XXXXXX in place, and
  // every path below is built inside that folder.
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  snprintf(run.workDir, sizeof run.workDir, "%s/foliostamp-fuzz-XXXXXX", base);
  if (mkdtemp(run.workDir) == nullptr) {
    perror("mkdtemp");
    abort();
  }
  snprintf(run.markdownPath, sizeof run.markdownPath, "%s/doc.md", run.workDir);
  snprintf(run.backupPath, sizeof run.backupPath, "%s/doc.bak", run.workDir);
  snprintf(run.outputPath, sizeof run.outputPath, "%s/out.md", run.workDir);
  for (int k = 0; k < 3; ++k) {
    snprintf(run.chapterPaths[k], sizeof run.chapterPaths[k], "%s/ch%d.md", run.workDir, k + 1);
    snprintf(run.chapterBackups[k], sizeof run.chapterBackups[k], "%s/ch%d.bak", run.workDir, k + 1);
  }
}

// Copies the report text into resultText, cut to its size, and points lastReport.text at that
// copy, so later checks read the run's own text.
void TakeResult(void* context, const JobReport& report) {
  FuzzRun& run = *static_cast<FuzzRun*>(context);
  snprintf(run.resultText, sizeof run.resultText, "%s", report.text);
  run.lastReport = report;
  run.lastReport.text = run.resultText;
}

// These names are the ones MakeWorkDir builds, plus the directory entries "." and "..". A folder
// that cannot be opened is not checked.
void CheckNoStrayFiles(const FuzzRun& run) {
  static const char* const kAllowed[] = {".", "..", "doc.md", "doc.bak", "out.md", "ch1.md",
                                         "ch2.md", "ch3.md", "ch1.bak", "ch2.bak", "ch3.bak"};
  DIR* dir = opendir(run.workDir);
  if (dir == nullptr) return;
  struct dirent* entry;
  while ((entry = readdir(dir)) != nullptr) {
    bool allowed = false;
    for (const char* name : kAllowed) allowed = allowed || strcmp(entry->d_name, name) == 0;
    if (!allowed) {
      closedir(dir);
      Violation(run, "a job left a stray file in the folder");
    }
  }
  closedir(dir);
}
