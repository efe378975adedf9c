#include "cli/export_run.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr long kPollNanoseconds = 20 * 1000 * 1000;

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t Monotonic() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Nanoseconds(now);
}

// The child: a process group of its own, so that a timeout stops whatever
// the shell started; its standard output joins our standard error, since
// our standard output carries the results.
[[noreturn]] void StartShell(const char* commandLine) {
  setpgid(0, 0);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  int nothing = open("/dev/null", O_RDONLY);
  if (nothing >= 0) dup2(nothing, STDIN_FILENO);
  execl("/bin/sh", "sh", "-c", commandLine, static_cast<char*>(nullptr));
  _exit(127);
}

// The group is ended at once (SIGTERM lets exporters clean up; what is
// still there a moment later gets SIGKILL), then the shell is reaped.
void StopGroup(pid_t child) {
  kill(-child, SIGTERM);
  struct timespec pause = {0, kPollNanoseconds};
  for (int i = 0; i < 50; ++i) {
    if (waitpid(child, nullptr, WNOHANG) == child) {
      kill(-child, SIGKILL);
      return;
    }
    nanosleep(&pause, nullptr);
  }
  kill(-child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The signals that end us from the terminal or the system. The export's
// group is not the terminal's, so while it runs they are held here, and one
// that comes stops the group before it ends us.
const int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void HeldSignals(sigset_t* set) {
  sigemptyset(set);
  for (int signal : kHeldSignals) sigaddset(set, signal);
}

int PendingSignal() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int signal : kHeldSignals) {
    if (sigismember(&pending, signal)) return signal;
  }
  return 0;
}

ExportResult Wait(pid_t child, int32_t timeoutSeconds) {
  const int64_t deadline = Monotonic() + static_cast<int64_t>(timeoutSeconds) * 1000000000;
  struct timespec pause = {0, kPollNanoseconds};
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      if (WIFEXITED(status)) return ExportResult{ExportEnd::Exited, WEXITSTATUS(status)};
      return ExportResult{ExportEnd::Exited, 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0)};
    }
    if (done < 0 && errno != EINTR) return ExportResult{ExportEnd::NotRun, 0};
    int signal = PendingSignal();
    if (signal != 0) {
      StopGroup(child);
      return ExportResult{ExportEnd::Exited, 128 + signal};
    }
    if (Monotonic() >= deadline) {
      StopGroup(child);
      return ExportResult{ExportEnd::TimedOut, 0};
    }
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

ExportResult RunExport(const char* commandLine, int32_t timeoutSeconds) {
  fflush(stdout);
  fflush(stderr);
  sigset_t held;
  sigset_t before;
  HeldSignals(&held);
  sigprocmask(SIG_BLOCK, &held, &before);
  pid_t child = fork();
  if (child == 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    StartShell(commandLine);
  }
  ExportResult result = {ExportEnd::NotRun, 0};
  if (child > 0) {
    // Also here, so that the group exists before a timeout could signal it.
    setpgid(child, child);
    result = Wait(child, timeoutSeconds);
  }
  // A held signal is taken now, as it would have been.
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return result;
}

// Single quotes keep every byte; a quote itself is closed, escaped, reopened.
bool AppendShellQuoted(const char* path, char* out, size_t outSize, size_t* used) {
  size_t at = *used;
  auto put = [&](char c) {
    if (at + 1 >= outSize) return false;
    out[at++] = c;
    return true;
  };
  bool ok = put('\'');
  for (const char* p = path; *p != '\0' && ok; ++p) {
    ok = *p == '\'' ? put('\'') && put('\\') && put('\'') && put('\'') : put(*p);
  }
  ok = ok && put('\'');
  if (!ok) return false;
  out[at] = '\0';
  *used = at;
  return true;
}

int64_t LastWriteTime(const char* path) {
  struct stat facts;
  if (stat(path, &facts) != 0) return -1;
#if defined(__APPLE__)
  return Nanoseconds(facts.st_mtimespec);
#else
  return Nanoseconds(facts.st_mtim);
#endif
}

int64_t ClockNow() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

int64_t FileTimeSlack() { return static_cast<int64_t>(2) * 1000000000; }
