// The PDF that Check PDF found disagreeing with the document, watched so
// that the window checks again by itself when the user exports again from
// the editor. Its size and last-write time are polled about once a second,
// which works on network folders too. The watch belongs to the window (a
// window property), so nothing of it lives in a global.
#pragma once

#include <windows.h>

// The WM_TIMER id of the watch.
constexpr UINT_PTR kPdfWatchTimer = 0x5044;

// Starts watching pdfPath (UTF-8) as it is now; already watching it, goes
// on, so that an export made meanwhile is still seen.
void WatchPdf(HWND window, const char* pdfPath);

void StopWatchingPdf(HWND window);

bool WatchingPdf(HWND window);

// On the watch's timer: true once the PDF has been written since it was
// last checked, has kept its size and time for a tick (the editor is done
// with it) and can be read with no writer holding it. It then counts as
// checked.
bool PdfWrittenAgain(HWND window);
