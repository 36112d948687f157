// The handlers of the file family, spread over its modules and bound in files.cpp.
#pragma once

#include <string>

#include "core/handlers.h"
#include "util/text.h"

namespace orv {

class Orv;

// Reads a file as "開け" does with the given kind (an empty kind: a text file, CSV by its
// name); a failure is reported and gives "".
Text ReadFileAs(Orv& engine, TextView path, TextView kind);

// file_io.cpp
void FunctionOpenFile(Orv& engine, Text& result, const Text& args);
void FunctionOpenEuc(Orv& engine, Text& result, const Text& args);
void FunctionOpenJis(Orv& engine, Text& result, const Text& args);
void CommandSave(StatementRecord& record, ProgramState& state);
void CommandAppendSave(StatementRecord& record, ProgramState& state);

// file_listings.cpp
void FunctionFileList(Orv& engine, Text& result, const Text& args);
void FunctionFolderList(Orv& engine, Text& result, const Text& args);
void FunctionAllFilesList(Orv& engine, Text& result, const Text& args);
void FunctionAllFoldersList(Orv& engine, Text& result, const Text& args);
void FunctionDriveList(Orv& engine, Text& result, const Text& args);
void FunctionDriveSearch(Orv& engine, Text& result, const Text& args);
void FunctionFileSearch(Orv& engine, Text& result, const Text& args);
void FunctionFolderSearch(Orv& engine, Text& result, const Text& args);
void FunctionFileSize(Orv& engine, Text& result, const Text& args);
void FunctionFileDate(Orv& engine, Text& result, const Text& args);
void FunctionFolderOnly(Orv& engine, Text& result, const Text& args);
void FunctionNameOnly(Orv& engine, Text& result, const Text& args);
void FunctionExtensionOnly(Orv& engine, Text& result, const Text& args);
void FunctionRelativePath(Orv& engine, Text& result, const Text& args);
void FunctionWorkingFolder(Orv& engine, Text& result, const Text& args);
void FunctionScriptFolder(Orv& engine, Text& result, const Text& args);
void FunctionScriptFileName(Orv& engine, Text& result, const Text& args);
void FunctionDroppedFiles(Orv& engine, Text& result, const Text& args);
void FunctionSelectedFiles(Orv& engine, Text& result, const Text& args);
void FunctionTempFolder(Orv& engine, Text& result, const Text& args);
void FunctionDesktopFolder(Orv& engine, Text& result, const Text& args);
void FunctionDocumentsFolder(Orv& engine, Text& result, const Text& args);
void FunctionStartMenuFolder(Orv& engine, Text& result, const Text& args);
void FunctionStartupFolder(Orv& engine, Text& result, const Text& args);
void FunctionNoSuchFolder(Orv& engine, Text& result, const Text& args);

// file_commands.cpp
void CommandOpenDocument(StatementRecord& record, ProgramState& state);
void CommandCopy(StatementRecord& record, ProgramState& state);
void CommandMove(StatementRecord& record, ProgramState& state);
void CommandRename(StatementRecord& record, ProgramState& state);
void CommandDelete(StatementRecord& record, ProgramState& state);

// file_settings.cpp: what the settings store keeps for files
void FunctionFileAttribute(Orv& engine, Text& result, const Text& args);
void CommandSetFileAttributes(StatementRecord& record, ProgramState& state);
void CommandAssociate(StatementRecord& record, ProgramState& state);
void FunctionProgramFilesFolder(Orv& engine, Text& result, const Text& args);
// The stored attributes of an entry follow it when it is moved or renamed (`to` empty:
// it is gone), so that a new file at the old place does not inherit them.
void MoveStoredAttributes(const std::string& from, const std::string& to);
// The forms of "削除" that take away settings rather than files: "レジストリの" + key,
// "設定ファイルの" + section and key, and an extension + "の関連付け". Each reports its
// own failures.
void DeleteRegistryKey(Orv& engine, TextView keyRaw, TextView option);
void DeleteSettingsEntry(Orv& engine, TextView pathRaw);
void DeleteAssociation(Orv& engine, TextView argumentRaw);

}  // namespace orv
