// Starting other programs: a command text cut into an argument list, the names of the
// Windows accessories mapped to the Linux programs that do their job, documents and
// addresses handed to the desktop's opener, and waiting for a started program. Nothing
// goes through a shell.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "util/text.h"

namespace orv {

class Orv;

// Cuts a command text into words. Blanks (space, tab) separate words; double quotes group
// words and are removed, "" inside quotes stands for one quote, and a quoted part joins
// the unquoted text around it ("a"b c"d" is one word).
TextList SplitCommandLine(TextView commandLine);

// How a command text is to be started.
struct Launch {
  enum Problem { None, Empty, NoLinuxProgram, NotInstalled, NotAProgram };
  Problem problem = None;
  std::vector<std::string> argv;  // the program (found on PATH or a path) and its arguments
  Text program;                   // the program as the script named it, for messages
};

// Works out the argument list for a command text: the whole text when it names an
// existing file or folder, else its words. Programs are run; documents, folders and
// addresses (scheme:...) go to xdg-open.
Launch PlanLaunch(TextView commandText);

// The result of starting a program.
struct StartResult {
  enum Status { Started, NotFound, NotAProgram, Failed };
  Status status = Failed;
  pid_t pid = -1;
  Text detail;  // the system's description of a failure
};

// Starts `argv` with posix_spawnp, with this process's environment and the signal
// handling a fresh program expects.
StartResult SpawnProgram(const std::vector<std::string>& argv);

// Waits until `pid` ends or the script is stopped, delivering window events (and polling
// the message channel) between polls. Returns the exit status, or -1 when the wait ended
// without it.
int WaitForProgram(Orv& engine, pid_t pid);

// Runs `argv` to its end (for short system tools): its exit status and what it wrote on
// its standard error. False when it could not be started (`errorOutput` says why).
bool RunProgramToEnd(const std::vector<std::string>& argv, int& status, std::string& errorOutput);

}  // namespace orv
