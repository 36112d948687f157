// The command line's options, described once in Japanese and in English: --help prints
// them, and the manual pages are made from the same table.
#pragma once

#include <string>
#include <vector>

namespace orv {

struct OptionHelp {
  const char* names;     // "-h, --help"
  const char* argument;  // "FILE", or "" for none
  const char* japanese;
  const char* english;
};

const std::vector<OptionHelp>& CommandLineOptions();

// Whether the user's locale asks for Japanese (LC_ALL, LC_MESSAGES or LANG starting "ja").
bool PrefersJapanese();

// The text of --help in one language.
std::string UsageText(bool japanese);

// The manual page orvalis(1) in troff, in one language.
std::string ManualPage(bool japanese, const std::string& version);

}  // namespace orv
