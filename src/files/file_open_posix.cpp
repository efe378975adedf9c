/*
 * Passes the path's bytes to fopen unchanged.
 */
#include "files/file_open.h"

FILE* OpenFileUtf8(const char* path, const char* mode) { return fopen(path, mode); }
