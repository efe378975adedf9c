/*
 * Support code for the Windows window tests: text conversion between UTF-8, UTF-16 and code pages,
 * temporary folders, a message pump, and threads that find a message box by title and press a
 * button in it. WindowTest::SetUp registers the main window class once per process, moves into a
 * fresh temporary folder and resets the shared globals before OpenWindow creates the window;
 * TearDown closes it and returns to the earlier directory. ChildProgram starts the program from
 * ProgramPath() in a chosen folder and looks up its window of class Foliostamp.
 */
#include "wine_support.h"

#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/main_win.h"
#include "commands/commands_win.h"
#include "files/file_open.h"
#include "common/store.h"
#include "form/form_win.h"
#include "settings/settings_codec.h"
#include "settings/settings_path.h"

// With a length of -1 the first call counts the terminating null, so "ab" gives 3; the string is
// sized to that and the null is cut off afterwards. On failure the length is 0, and the size of 1
// keeps the resize from underflowing, so the result is empty.
std::wstring Wide(const std::string& utf8) {
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(length > 0 ? length : 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(wide.size() - 1);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(length > 0 ? length : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], static_cast<int>(utf8.size()),
                      nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

// Converts through UTF-16 because WideCharToMultiByte takes only wide input; the length handling
// matches Wide.
std::string InCodePage(unsigned codePage, const std::string& utf8) {
  std::wstring wide = Wide(utf8);
  int length = WideCharToMultiByte(codePage, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(length > 0 ? length : 1, '\0');
  WideCharToMultiByte(codePage, 0, wide.c_str(), -1, &bytes[0], static_cast<int>(bytes.size()),
                      nullptr, nullptr);
  bytes.resize(bytes.size() - 1);
  return bytes;
}

// Case-insensitive comparison only: separators, relative parts and short names are not normalised.
bool SamePath(const std::string& a, const std::string& b) {
  return lstrcmpiW(Wide(a).c_str(), Wide(b).c_str()) == 0;
}

int32_t FirstStartLanguage() {
  // 0 when the ANSI code page is 932, 1 for any other.
  return GetACP() == 932 ? 0 : 1;
}

// GetTempPathA's result ends in a backslash, so the name is appended directly. The process id and
// the counter keep names apart across runs and calls; a failed CreateDirectoryA moves on to the
// next counter.
std::string MakeTempFolder() {
  static int counter = 0;
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  char folder[MAX_PATH];
  for (;;) {
    snprintf(folder, sizeof folder, "%sfoliostamp-test-%lu-%d", base, GetCurrentProcessId(),
             ++counter);
    if (CreateDirectoryA(folder, nullptr)) return folder;
  }
}

// Each line is 63 bytes, and a break follows every 200th line (i % 200 == 199), so 600000 lines
// give 3000 breaks and 3001 pages. The last break comes after the final body line, so "The last
// line." makes up the last page on its own.
std::string LargeDocument(int* pages) {
  const char kBreak[] = "<div style=\"page-break-after:always;\"></div>\r\n";
  std::string text;
  text.reserve(24 << 20);
  int breaks = 0;
  for (int i = 0; i < 600000; ++i) {
    text += "A line of body text that is long enough to make the file big.\r\n";
    if (i % 200 == 199) {
      text += kBreak;
      ++breaks;
    }
  }
  text += "The last line.\r\n";
  *pages = breaks + 1;
  return text;
}

// Returns as soon as the queue is empty and never blocks.
void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// At most 1200 waits of 100 ms, about two minutes. Pumping after each wake lets the window handle
// its messages while the job runs.
bool WaitForJobEnd() {
  // A bound so that a lost completion fails the test instead of hanging it.
  for (int i = 0; i < 1200 && JobThread != nullptr; ++i) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    PumpMessages();
  }
  return JobThread == nullptr;
}

void Click(int row) {
  SendMessageA(ControlHandles[row], BM_CLICK, 0, 0);
}

// Text longer than the buffer is cut to 1023 characters.
std::string WindowText(HWND window) {
  wchar_t text[1024];
  int length = GetWindowTextW(window, text, 1024);
  return Utf8(std::wstring(text, length > 0 ? length : 0));
}

BoxAnswerer::BoxAnswerer(const char* title, int button) : title_(title), button_(button) {
  // The thread starts at construction and polls, so the object can be created before the code that
  // shows the box runs.
  thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

BoxAnswerer::~BoxAnswerer() {
  Join();
}

// Reports whether a box was found, once the thread has finished.
bool BoxAnswerer::Join() {
  if (thread_ != nullptr) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  return answered_;
}

// Polls 500 times at 20 ms, about ten seconds. "#32770" is the dialog class that message boxes
// use. The messages are posted rather than sent, so this thread does not wait on the box's modal
// loop.
DWORD WINAPI BoxAnswerer::Run(void* self) {
  BoxAnswerer* answerer = static_cast<BoxAnswerer*>(self);
  for (int i = 0; i < 500; ++i) {
    HWND box = FindWindowA("#32770", answerer->title_.c_str());
    if (box != nullptr && IsWindowVisible(box)) {
      // The message text of a message box is its static control 0xFFFF.
      wchar_t text[1024] = L"";
      GetDlgItemTextW(box, 0xFFFF, text, 1024);
      answerer->text_ = Utf8(text);
      answerer->answered_ = true;
      if (answerer->button_ == kEnter) {
        // The key-up lParam sets the previous-state and transition bits that a real key release
        // carries.
        PostMessageA(box, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageA(box, WM_KEYUP, VK_RETURN, 0xC0000001);
        return 0;
      }
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(answerer->button_, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box, answerer->button_)));
      return 0;
    }
    Sleep(20);
  }
  return 0;
}

BoxWatcher::BoxWatcher(const char* title, int button) : title_(title), button_(button) {
  thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

BoxWatcher::~BoxWatcher() {
  Stop();
}

// Sets stop_ before joining; otherwise the thread would loop forever. Returns the number of times
// a visible box was clicked.
int BoxWatcher::Stop() {
  if (thread_ != nullptr) {
    stop_ = true;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  return answered_;
}

// Unlike BoxAnswerer, keeps answering until stopped. SendMessageA waits until the box has handled
// each click before the next poll.
DWORD WINAPI BoxWatcher::Run(void* self) {
  BoxWatcher* watcher = static_cast<BoxWatcher*>(self);
  while (!watcher->stop_) {
    HWND box = FindWindowA("#32770", watcher->title_.c_str());
    if (box != nullptr && IsWindowVisible(box)) {
      watcher->answered_ = watcher->answered_ + 1;
      SendMessageA(box, WM_COMMAND, MAKEWPARAM(watcher->button_, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box, watcher->button_)));
    }
    Sleep(20);
  }
  return 0;
}

// Builds the HDROP layout: a DROPFILES header, then the paths, each ending in a null, and one
// extra null after the last. pFiles is the offset of the names from the header. GMEM_ZEROINIT
// leaves pt and fNC at zero.
void DropFiles(HWND window, const std::vector<std::string>& paths) {
  std::wstring names;
  for (const std::string& path : paths) names += Wide(path) + L'\0';
  names += L'\0';
  size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
         names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

std::string FullPath(const std::string& path) {
  wchar_t full[MAX_PATH * 4];
  DWORD length = GetFullPathNameW(Wide(path).c_str(), MAX_PATH * 4, full, nullptr);
  // When the buffer is too small, GetFullPathNameW returns the size it needs, which is at least
  // the buffer size; that case and failure (0) both give an empty string.
  return Utf8(std::wstring(full, length < MAX_PATH * 4 ? length : 0));
}

namespace {

// Before main: the tests change the current directory later.
const std::string testPdfFolder = [] {
  const char* folder = getenv("FOLIOSTAMP_TEST_PDFS");
  return folder != nullptr ? FullPath(folder) : std::string();
}();

}  // namespace

std::string TestPdfs() {
  // EXPECT rather than ASSERT, so the calling test goes on and still gets the path.
  EXPECT_TRUE(!testPdfFolder.empty() && FileExists(testPdfFolder + "\\spill-fixed.pdf"))
      << "no test PDFs in '" << testPdfFolder
      << "': run scripts/make-test-pdfs.sh (scripts/test.sh does)";
  return testPdfFolder;
}

void WindowTest::SetUp() {
  // The static initialiser registers the class only on the first call.
  static bool registered = RegisterMainWindowClass(GetModuleHandleA(nullptr));
  ASSERT_TRUE(registered);
  char current[MAX_PATH];
  GetCurrentDirectoryA(sizeof current, current);
  previousDirectory_ = current;
  folder_ = MakeTempFolder();
  SetCurrentDirectoryA(folder_.c_str());
  ResetStores();
  for (HWND& control : ControlHandles) control = nullptr;
  ScrollOrigin = {0, 0};
  SettingsPath[0] = '\0';
  JobThread = nullptr;
}

void WindowTest::TearDown() {
  CloseWindow();
  SetCurrentDirectoryA(previousDirectory_.c_str());
}

// Resetting the stores after writing means the next window reads the settings from the file.
void WindowTest::PrepareSettings() {
  ASSERT_TRUE(WriteSettingsFile(SettingsFile().c_str()));
  ResetStores();
}

void WindowTest::OpenWindow() {
  window_ = CreateMainWindow(GetModuleHandleA(nullptr));
  ASSERT_NE(window_, nullptr);
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  PumpMessages();
}

// Drains the queue after DestroyWindow. A WM_QUIT's wParam becomes the exit code; -1 means no quit
// message arrived or no window was open.
int WindowTest::CloseWindow() {
  if (window_ == nullptr) return -1;
  DestroyWindow(window_);
  window_ = nullptr;
  int exitCode = -1;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      exitCode = static_cast<int>(message.wParam);
      continue;
    }
    DispatchMessageW(&message);
  }
  return exitCode;
}

// New outer size = old outer size minus the client size plus the wanted client size; with 8x16
// cells, 80x25 asks for a client area of 643x403. Three passes, each measuring afresh, because a
// resize can change the frame around the client area.
void WindowTest::SetClientCells(int cols, int rows) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    RECT client;
    GetClientRect(window_, &client);
    RECT outer;
    GetWindowRect(window_, &outer);
    int wantWidth = cols * CellMetrics.width + 3;
    int wantHeight = rows * CellMetrics.height + 3;
    SetWindowPos(window_, nullptr, 0, 0, (outer.right - outer.left) + wantWidth - client.right,
                 (outer.bottom - outer.top) + wantHeight - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER);
    PumpMessages();
  }
}

void WindowTest::RestartWindow() {
  EXPECT_EQ(CloseWindow(), 0);
  ResetStores();
  SetCurrentDirectoryA(folder_.c_str());
  OpenWindow();
}

std::string ProgramPath(const char* name) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, length);
  // With no backslash, npos + 1 wraps to 0 and only the name is returned.
  return folder.substr(0, folder.find_last_of('\\') + 1) + name;
}

namespace {

struct ThreadWindowSearch {
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM context) {
  char className[64];
  GetClassNameA(window, className, sizeof className);
  if (strcmp(className, "Foliostamp") != 0) return TRUE;
  reinterpret_cast<ThreadWindowSearch*>(context)->found = window;
  // FALSE stops the enumeration at the first match.
  return FALSE;
}

}  // namespace

ChildProgram::ChildProgram(const std::string& folder, const std::string& arguments) {
  std::wstring program = Wide(ProgramPath());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + Wide(arguments);
  // CreateProcessW may write into the command line, hence the mutable buffer. Handles are not
  // inherited.
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      Wide(folder).c_str(), &startup, &process_)) {
    return;
  }
  // Waits up to ten seconds for input idle, then polls the child's first thread 500 times at 20 ms
  // for its window; window_ stays null if none appears.
  WaitForInputIdle(process_.hProcess, 10000);
  for (int i = 0; i < 500 && window_ == nullptr; ++i) {
    ThreadWindowSearch search = {nullptr};
    EnumThreadWindows(process_.dwThreadId, FindMainWindow, reinterpret_cast<LPARAM>(&search));
    window_ = search.found;
    if (window_ == nullptr) Sleep(20);
  }
}

ChildProgram::~ChildProgram() {
  if (process_.hProcess == nullptr) return;
  // A child still running is ended with exit code 1.
  if (Running()) TerminateProcess(process_.hProcess, 1);
  CloseHandle(process_.hProcess);
  CloseHandle(process_.hThread);
}

int ChildProgram::WaitForExit(DWORD milliseconds) {
  // -1 on a timeout or a failed wait.
  if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return static_cast<int>(code);
}

bool ChildProgram::Running() const {
  return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}
