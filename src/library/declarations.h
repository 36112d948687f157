// Extending the language: declarations, native calls, plug-in kinds and included scripts.
#pragma once

#include "core/statement.h"

namespace orv {

class Orv;
class VariableStore;

// 宣言: gives a command a further name, or makes a routine of a shared library a
// procedure (「x.dllのf」を「名前（a、b）」として宣言).
void CommandDeclare(StatementRecord& record, ProgramState& state);
// 呼び出せ: calls a routine of a shared library with script variables.
void CommandCallNative(StatementRecord& record, ProgramState& state);
// 利用: registers a plug-in component under a kind name.
void CommandUse(StatementRecord& record, ProgramState& state);
// 参照: loads a script file as a further program unit whose procedures can be called.
void CommandInclude(StatementRecord& record, ProgramState& state);
// 日本語処理: runs a text as statements, there and then.
void CommandRunText(StatementRecord& record, ProgramState& state);

// The plug-in kinds a run knows: kind name → component identifier, the preset kinds and
// those a script registered with "利用". A fresh run forgets the names scripts declared
// and the kinds they registered; the preset kinds come back.
VariableStore& PluginKinds(Orv& engine);

// Binds the family's commands to their rows.
void RegisterDeclarations(Orv& engine);

}  // namespace orv
