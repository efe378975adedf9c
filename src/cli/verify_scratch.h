// A scratch file for `verify -`: the Markdown read from standard input is
// kept there, since verify reads its document by path.
#pragma once

#include <stddef.h>
#include <stdio.h>

// Creates a new empty file in the system's folder for temporary files, open
// for reading and writing ("w+b"), and a UTF-8 path in path that opens it
// for reading while the stream stays open. Where the system can, the file
// has no name of its own from the start (Linux: a path through /proc), so a
// killed run leaves nothing behind. Null when none can be made.
FILE* CreateScratchFile(char* path, size_t pathSize);

// Closes the file made by CreateScratchFile and removes it if it has a name.
void RemoveScratchFile(FILE* file, const char* path);
