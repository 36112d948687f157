// Scrambled scripts (".orx"): a script kept out of casual view. Each line has its most
// frequent words replaced by control characters and is written backwards, the lines are
// joined by a separator character, and the CP932 bytes are scrambled as "簡易符号化"
// scrambles them, with a fixed key. Anyone can undo it: it hides, it does not protect.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/encoding.h"
#include "util/text.h"

namespace orv {

// The first character of `text` that CP932 cannot hold; nullopt when it holds them all.
// The writers of scrambled scripts and packaged programs refuse such texts rather than
// lose characters.
std::optional<Text> FirstCharacterCp932Lacks(TextView text);

// True when the path names a scrambled script (its extension is ".orx", any case).
bool IsScrambledScriptName(TextView path);

// The scrambled form of a script (lines joined with CR LF); nullopt when the script holds
// a character CP932 lacks or one of the characters the form reserves (`problem` tells
// which).
std::optional<Bytes> ScrambleScript(TextView script, Text* problem = nullptr);
// The scrambled form starts with a check line: a mark and a checksum of the rest, so that
// a cut or damaged file is refused rather than run in part. Files written before the
// check line existed have none and are read as they are.
//
// Whether `bytes` carry a check line that does not match the rest.
bool ScrambledScriptDamaged(std::string_view bytes);
// The script back from its scrambled form, lines joined with CR LF; empty when the check
// line does not match.
Text UnscrambleScript(std::string_view bytes);

// A 64-bit FNV-1a checksum, as hexadecimal digits: what the check lines of scrambled
// scripts and packaged programs hold. It finds damage, it is no signature.
std::string PayloadChecksum(std::string_view bytes);

// Reads a script file: a scrambled one is unscrambled in memory, the file itself is left
// as it is; any other is read as a text file. nullopt when the file cannot be read or is
// a damaged scrambled script.
std::optional<Text> LoadScriptFile(TextView path);

}  // namespace orv
