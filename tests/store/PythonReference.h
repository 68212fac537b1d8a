#pragma once
// Runs a reference script of tests/tools with python3 at test time, so that the
// expected values come from an implementation independent of ours. The script
// inherits the environment (TZ included).

#include <string>
#include <vector>

// One answer line per query line; an empty result when python3 could not be run.
std::vector<std::string> AskPythonReference(const std::string& script, const std::vector<std::string>& queries);
