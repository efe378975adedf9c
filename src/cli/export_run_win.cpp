#include "cli/export_run.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "common/wide_text_win.h"

namespace {

// cmd.exe's own limit for a command line.
constexpr size_t kCommandLineSize = 8192;

int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// The shell's path from ComSpec, as cmd.exe itself finds it, else by name.
void ShellPath(wchar_t* path, DWORD size) {
  DWORD length = GetEnvironmentVariableW(L"ComSpec", path, size);
  if (length == 0 || length >= size) wcscpy_s(path, size, L"cmd.exe");
}

// A handle the child inherits: the same file or console as ours.
HANDLE Inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// A job whose processes all end when it is closed: the command and all it
// started stop together on a timeout.
HANDLE KillingJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

struct Child {
  PROCESS_INFORMATION process;
  HANDLE job;
};

// cmd.exe /d /s /c "LINE": with /s, cmd.exe strips the outer quotes and
// runs LINE as typed; /d leaves out the user's AutoRun commands.
bool StartShell(const char* commandLine, Child* child) {
  static wchar_t line[kCommandLineSize];
  static wchar_t wideCommand[kCommandLineSize];
  wchar_t shell[MAX_PATH + 1];
  if (!Utf8ToWide(commandLine, wideCommand, kCommandLineSize)) return false;
  ShellPath(shell, MAX_PATH + 1);
  int length = _snwprintf(line, kCommandLineSize, L"\"%ls\" /d /s /c \"%ls\"", shell, wideCommand);
  if (length < 0 || static_cast<size_t>(length) >= kCommandLineSize) return false;
  HANDLE error = Inheritable(GetStdHandle(STD_ERROR_HANDLE));
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (nothing != INVALID_HANDLE_VALUE) {
    HANDLE copy = Inheritable(nothing);
    CloseHandle(nothing);
    nothing = copy;
  } else {
    nothing = nullptr;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = error;
  startup.hStdError = error;
  child->job = KillingJob();
  BOOL started = CreateProcessW(shell, line, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                nullptr, &startup, &child->process);
  if (error != nullptr) CloseHandle(error);
  if (nothing != nullptr) CloseHandle(nothing);
  if (!started) {
    if (child->job != nullptr) CloseHandle(child->job);
    return false;
  }
  // Without a job (an older system in a job that forbids nesting), a
  // timeout still ends the shell itself.
  if (child->job != nullptr && !AssignProcessToJobObject(child->job, child->process.hProcess)) {
    CloseHandle(child->job);
    child->job = nullptr;
  }
  ResumeThread(child->process.hThread);
  CloseHandle(child->process.hThread);
  return true;
}

}  // namespace

ExportResult RunExport(const char* commandLine, int32_t timeoutSeconds) {
  fflush(stdout);
  fflush(stderr);
  Child child = {};
  if (!StartShell(commandLine, &child)) return ExportResult{ExportEnd::NotRun, 0};
  DWORD milliseconds = static_cast<DWORD>(timeoutSeconds) * 1000;
  ExportResult result = {ExportEnd::Exited, 0};
  if (WaitForSingleObject(child.process.hProcess, milliseconds) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(child.process.hProcess, &code);
    result.exitCode = static_cast<int>(code);
  } else {
    if (child.job != nullptr) TerminateJobObject(child.job, 1);
    TerminateProcess(child.process.hProcess, 1);
    WaitForSingleObject(child.process.hProcess, 5000);
    result.end = ExportEnd::TimedOut;
  }
  CloseHandle(child.process.hProcess);
  if (child.job != nullptr) CloseHandle(child.job);
  return result;
}

// Double quotes keep spaces and cmd.exe's & | < > ( ) ^ as they are; a
// file name holds no '"'.
bool AppendShellQuoted(const char* path, char* out, size_t outSize, size_t* used) {
  size_t length = strlen(path);
  if (strchr(path, '"') != nullptr || *used + length + 3 > outSize) return false;
  out[*used] = '"';
  memcpy(out + *used + 1, path, length);
  out[*used + 1 + length] = '"';
  *used += length + 2;
  out[*used] = '\0';
  return true;
}

int64_t LastWriteTime(const char* path) {
  wchar_t wide[kWidePathSize];
  WIN32_FILE_ATTRIBUTE_DATA facts;
  if (!Utf8ToWide(path, wide, kWidePathSize) ||
      !GetFileAttributesExW(wide, GetFileExInfoStandard, &facts)) {
    return -1;
  }
  return FileTimeValue(facts.ftLastWriteTime);
}

int64_t ClockNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return FileTimeValue(now);
}

int64_t FileTimeSlack() { return static_cast<int64_t>(2) * 10000000; }
