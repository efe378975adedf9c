// The primitives each platform's file layer gives the portable one
// (file_ops.cpp); private to src/files.
#pragma once

#include <stddef.h>

// The file a path names once symbolic links are followed: the path itself
// when it is no link. A link that leads to nothing leads to where that file
// would be made when toNothing is allowed, else it is false (Undo must not
// make a file wherever a planted link points). False when it cannot be told.
bool FollowLinks(const char* path, char* out, size_t outSize, bool toNothing = false);

void PauseMilliseconds(int milliseconds);
