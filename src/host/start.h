// Program start: which of the three start modes applies, and the options of our own
// that come before the script's file name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/text.h"

namespace orv {

enum class StartMode {
  RunForm,   // "/run " and a file name, in any mode
  Engine,    // the executable carries the engine's name: run the named file or ask for one
  Packaged,  // any other name: the script is appended to the executable
};

struct StartDecision {
  StartMode mode = StartMode::Engine;
  Text fileName;  // RunForm and Engine: the file to run (empty: ask for one)
};

// Decides the start mode from the script's command line and the executable's base name.
StartDecision DecideStartMode(TextView commandLine, TextView executableBaseName);

// Options written before the script's file name; they are not part of the command line
// the script sees. A packaged program has none: its whole command line is its script's.
struct StartOptions {
  bool headless = false;
  std::string driveFile;  // --drive: the step file that acts as the user
  bool help = false;
  bool version = false;
  std::string textEncoding;  // --text-encoding: "utf8" or "cp932" ("" when not given)
  // --pack SCRIPT [FILE...] -o PROGRAM: the script, then the files to attach.
  bool pack = false;
  std::vector<std::string> packInputs;
  std::string packOutput;
  std::string unknownOption;       // an option we do not know ("" when none)
  std::string misuse;              // how a known option was used wrongly ("" when not)
  std::string optionWithoutValue;  // an option that needs a value and has none
  // The restriction settings: each option does its job and orvalis exits without
  // running a script.
  std::optional<std::string> protect;            // --protect CATEGORIES ("" clears)
  std::optional<std::string> restrictionSwitch;  // --restrict on|off
  bool showSettings = false;                     // --show-settings
  std::string recordMidi;  // --record-midi: the MIDI file that keeps every note of the run
  // Where the script comes from besides a file: "-" for standard input, -e TEXT.
  bool fromStandardInput = false;
  std::optional<std::string> programText;
  bool interactive = false;            // -i: one line at a time
  bool check = false;                  // --check: report what preparation can know, run nothing
  bool warnings = false;               // -w: the same findings on standard error, then the run
  bool gnuErrors = false;              // --error-format=gnu
  std::vector<std::string> arguments;  // the rest: the script's command line, word by word
};

StartOptions ParseStartOptions(int argc, char** argv);

// The text printed by --help.
std::string UsageText();
// "1.2." and the revision.
std::string VersionText();

// Runs the whole program as the executable `argv[0]`; returns the exit status.
int RunOrvalis(int argc, char** argv);

}  // namespace orv
