// Starting foliostamp-cli with a standard input of the test's choosing, for
// the Windows tests that feed it through a pipe. Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Starts the tool in folder, its output going to out<suffix>.txt and
// err<suffix>.txt there and its standard input read from input (an
// inheritable handle, or INVALID_HANDLE_VALUE for none); the process, or
// null.
HANDLE LaunchTool(const std::string& tool, const std::string& folder, const std::vector<std::string>& arguments,
                  const std::string& suffix, HANDLE input);
