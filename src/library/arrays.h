// Arrays, tables and dictionaries kept in plain texts: counting, searching, filtering,
// inserting, deleting, transforming, sorting and totalling them, and the dictionary and
// structure-dictionary commands.
#pragma once

#include <optional>

#include "core/statement.h"
#include "util/text.h"

namespace orv {

class Orv;

// Binds every handler of the family (arrays, sorting, dictionaries) to its table row.
void RegisterArrays(Orv& engine);

// ---- helpers shared by the family's files ----

// The rows of a table: one trailing CR LF dropped, then cut at CR LF; an empty text has
// no rows.
TextList TableRows(TextView text);
// The cells of one array text ("、" and "，" separate cells as "," does), still escaped;
// an empty text has no cells.
TextList RowCells(TextView row);
// A whole number written in a position ("3", "３", or a name whose value is a number);
// nullopt when it is none.
std::optional<long> PositionNumber(Orv& engine, TextView text);

// Function handlers.
void FunctionArrayCount(Orv& engine, Text& result, const Text& args);
void FunctionArraySearch(Orv& engine, Text& result, const Text& args);
void FunctionArrayExtract(Orv& engine, Text& result, const Text& args);
void FunctionArrayDelete(Orv& engine, Text& result, const Text& args);
void FunctionColumnExtract(Orv& engine, Text& result, const Text& args);
void FunctionArrayTest(Orv& engine, Text& result, const Text& args);
void FunctionArrayInsert(Orv& engine, Text& result, const Text& args);
void FunctionArrayApply(Orv& engine, Text& result, const Text& args);
void FunctionSum(Orv& engine, Text& result, const Text& args);
void FunctionAverage(Orv& engine, Text& result, const Text& args);
void FunctionDeviationScore(Orv& engine, Text& result, const Text& args);
void FunctionDictionary(Orv& engine, Text& result, const Text& args);
void FunctionDictionaryKeys(Orv& engine, Text& result, const Text& args);

// Command handlers.
void CommandSort(StatementRecord& record, ProgramState& state);
void CommandExchange(StatementRecord& record, ProgramState& state);
void CommandDictionarySave(StatementRecord& record, ProgramState& state);
void CommandDictionaryInit(StatementRecord& record, ProgramState& state);

// Binds the dictionary handlers (called by RegisterArrays).
void RegisterDictionaries(Orv& engine);
// Binds the sorting and exchange commands (called by RegisterArrays).
void RegisterArraySort(Orv& engine);

}  // namespace orv
