// Commands that move control or wait: loops, leaving, jumping, ending, waiting, and
// running another script or statement.
#pragma once

#include "core/statement.h"

namespace orv {

void CommandRepeat(StatementRecord& record, ProgramState& state);       // 繰り返
void CommandExit(StatementRecord& record, ProgramState& state);         // 抜ける
void CommandJump(StatementRecord& record, ProgramState& state);         // 飛べ
void CommandEnd(StatementRecord& record, ProgramState& state);          // 終了
void CommandWait(StatementRecord& record, ProgramState& state);         // 待機
void CommandWaitSeconds(StatementRecord& record, ProgramState& state);  // 待て
void CommandRest(StatementRecord& record, ProgramState& state);         // 休憩
void CommandExecute(StatementRecord& record, ProgramState& state);      // 実行
void CommandOrder(StatementRecord& record, ProgramState& state);        // 命令

}  // namespace orv
