// Running the user's export command for settle: one command line through
// the platform's shell (/bin/sh -c; cmd.exe /c on Windows), its output to
// our standard error, stopped with everything it started when it runs too
// long. And the file facts settle needs about the PDF it wrote.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum class ExportEnd {
  Exited,    // exitCode is its status
  TimedOut,  // stopped after the time allowed, with the processes it started
  NotRun,    // the shell could not be started
};

struct ExportResult {
  ExportEnd end;
  int exitCode;
};

// Runs commandLine (UTF-8) and waits at most timeoutSeconds for it.
ExportResult RunExport(const char* commandLine, int32_t timeoutSeconds);

// Appends path to out (at used, NUL-terminated) quoted as one word for the
// platform's shell, so that spaces, quotes and any other characters reach
// the command as they are. False when it does not fit or cannot be quoted
// (on Windows, a '"' cannot be in a file name; a '%' or '!' is left to
// cmd.exe, which expands variables inside quotes too).
bool AppendShellQuoted(const char* path, char* out, size_t outSize, size_t* used);

// The time a file was last written, in the units of ClockNow; -1 when there
// is no file at path.
int64_t LastWriteTime(const char* path);

// Now, as file times count it (100 ns units on Windows, nanoseconds elsewhere,
// both from a fixed start).
int64_t ClockNow();

// How much earlier than ClockNow a file written now may be stamped: file
// systems keep times coarser than the clock (two seconds on FAT).
int64_t FileTimeSlack();
