/*
 * Outside Windows the shell's arguments and the standard streams are used as given, with no
 * conversion or wildcard expansion.
 */
#include "cli/cli_platform.h"

#include <stdio.h>

char** Utf8Arguments(int*, char** argv) { return argv; }

void UseBinaryStandardStreams() {}

void PrintUtf8(FILE* stream, const char* text) { fputs(text, stream); }

bool SettingsTextsAreUnconverted() { return true; }

const char** ExpandFileArguments(const char** files, int*) { return files; }
