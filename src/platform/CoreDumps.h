#pragma once
// The program holds the member's passwords in memory from its first moments
// (the command line, the login dialog), so no crash may leave them in a core
// file: core dumps are switched off before anything else runs.

// Sets the core file limit to 0 (soft and hard, so no child or later call can
// raise it) and marks the process not dumpable. false when either failed.
bool DisableCoreDumps();
