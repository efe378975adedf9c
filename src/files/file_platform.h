// The primitives each platform's file layer gives the portable one
// (file_ops.cpp); private to src/files.
#pragma once

#include <stddef.h>

#include "files/file_ops.h"

// The file a path names once symbolic links are followed: the path itself
// when it is no link. A link that leads to nothing leads to where that file
// would be made when toNothing is allowed, else it is false (Undo must not
// make a file wherever a planted link points). False when it cannot be told.
bool FollowLinks(const char* path, char* out, size_t outSize, bool toNothing = false);

void PauseMilliseconds(int milliseconds);

// Copies the rest of standard input into the spool's file and flushes it;
// false, with the spool ended, when either fails.
bool FillSpool(Spool* spool);
