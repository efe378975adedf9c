/*
 * Keeps a per-window watch of one PDF. WatchPdf allocates the state, hangs it on the window as a
 * property and starts a one-second timer; StopWatchingPdf undoes all three. On each tick
 * PdfWrittenAgain compares the file with the previous tick and with the last check. WatchOf is the
 * only way back to the state, so every call must name the window the watch was started on.
 */
#include "commands/pdf_watch_win.h"

#include <stdlib.h>
#include <string.h>

#include "common/wide_text_win.h"

namespace {

const wchar_t kWatchProperty[] = L"FoliostampPdfWatch";
constexpr UINT kTickMilliseconds = 1000;

// What tells one version of the file from another.
struct FileMark {
  bool exists;
  ULONGLONG size;
  FILETIME written;
};

struct PdfWatch {
  wchar_t path[kWidePathSize];
  FileMark checked;  // the file as it was last checked
  FileMark seen;     // the file at the last tick
};

FileMark MarkOf(const wchar_t* path) {
  FileMark mark = {};
  WIN32_FILE_ATTRIBUTE_DATA facts;
  // A missing or unreadable file yields the zeroed mark, so it compares equal only to another
  // absent file.
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &facts)) return mark;
  mark.exists = true;
  // The two 32-bit halves join into one size: high 1 and low 5 give 4294967301.
  mark.size = (static_cast<ULONGLONG>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
  mark.written = facts.ftLastWriteTime;
  return mark;
}

bool SameMark(const FileMark& a, const FileMark& b) {
  return a.exists == b.exists && a.size == b.size &&
         CompareFileTime(&a.written, &b.written) == 0;
}

// Sharing reading only: fails while the editor still holds it for writing.
bool NoWriterHolds(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

PdfWatch* WatchOf(HWND window) { return static_cast<PdfWatch*>(GetPropW(window, kWatchProperty)); }

}  // namespace

void WatchPdf(HWND window, const char* pdfPath) {
  wchar_t path[kWidePathSize];
  if (!Utf8ToWide(pdfPath, path, kWidePathSize)) return;
  PdfWatch* watch = WatchOf(window);
  if (watch != nullptr && wcscmp(watch->path, path) == 0) return;
  StopWatchingPdf(window);
  watch = static_cast<PdfWatch*>(calloc(1, sizeof(PdfWatch)));
  if (watch == nullptr) return;
  memcpy(watch->path, path, sizeof path);
  watch->checked = MarkOf(path);
  watch->seen = watch->checked;
  // If either the property or the timer cannot be set, the watch is undone, so a timer never fires
  // without its state, nor does state linger without a timer.
  if (!SetPropW(window, kWatchProperty, watch) ||
      SetTimer(window, kPdfWatchTimer, kTickMilliseconds, nullptr) == 0) {
    RemovePropW(window, kWatchProperty);
    free(watch);
  }
}

void StopWatchingPdf(HWND window) {
  PdfWatch* watch = WatchOf(window);
  if (watch == nullptr) return;
  KillTimer(window, kPdfWatchTimer);
  RemovePropW(window, kWatchProperty);
  free(watch);
}

bool WatchingPdf(HWND window) { return WatchOf(window) != nullptr; }

bool PdfWrittenAgain(HWND window) {
  PdfWatch* watch = WatchOf(window);
  if (watch == nullptr) return false;
  FileMark now = MarkOf(watch->path);
  bool settled = SameMark(now, watch->seen);
  // Seen moves on every tick, so a file still growing is never settled. An export spread over two
  // ticks returns false on the first, because the file differs from seen, and true on the next,
  // because it now equals seen but not checked.
  watch->seen = now;
  if (!now.exists || !settled || SameMark(now, watch->checked)) return false;
  // While a writer holds the file, checked stays as it was and seen already equals now, so the
  // next tick tries again.
  if (!NoWriterHolds(watch->path)) return false;
  watch->checked = now;
  return true;
}
