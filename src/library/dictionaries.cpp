// Dictionaries kept as "key=value" lines: reading a key, listing the keys, writing a
// key into a variable, and structure dictionaries that describe a block of fields.
#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/variables.h"
#include "library/arguments.h"
#include "library/arrays.h"
#include "library/families.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {
namespace {

// A field's size in bytes and its "__Type" word, from the type word of its declaration.
struct FieldType {
  long size;
  const char16_t* type;
};

FieldType fieldType(TextView word) {
  static const struct {
    const char16_t* word;
    FieldType type;
  } kTypes[] = {
      {u"long", {4, u""}},         {u"string", {4, u""}},      {u"dword", {4, u""}},
      {u"lparam", {4, u""}},       {u"integer", {2, u""}},     {u"int", {2, u""}},
      {u"double", {8, u"Double"}}, {u"float", {4, u"Single"}}, {u"single", {4, u"Single"}},
  };
  Text key = asciiLower(asciiWidthFold(word));
  for (const auto& t : kTypes)
    if (key == t.word) return t.type;
  // A number is a size in bytes; any other word is read for the number at its start, so
  // an unknown word takes no bytes.
  double size = ToNumber(key);
  return {size > 0 ? static_cast<long>(size) : 0, u""};
}

}  // namespace

void FunctionDictionary(Orv& engine, Text& result, const Text& args) {
  TextList raw = RawArguments(args);
  if (!RequireArguments(engine, raw, 2)) return;
  // A dictionary named by its variable is read through the variable's parsed form, so a
  // lookup costs the same however many keys it holds.
  const ValuePlan& held = *engine.plans->get(raw[0]);
  if (held.kind == ValuePlan::kName && !held.callForm && findVariable(engine, held.nameKey)) {
    Text key = Evaluate(engine, raw[1]);
    result = GetDictionaryEntry(engine, held.name, key);
    return;
  }
  result = DictGet(Evaluate(engine, raw[0]), Evaluate(engine, raw[1]));
}

void FunctionDictionaryKeys(Orv& engine, Text& result, const Text& args) {
  Text text = Evaluate(engine, args);
  if (text.empty()) return;
  TextList keys;
  for (const Text& line : split(text, kCrLf)) {
    size_t eq = line.find(u'=');
    keys.push_back(eq == Text::npos ? Text() : line.substr(0, eq));
  }
  result = JoinArrayText(keys);
}

void CommandDictionarySave(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text& target = record.target;
  size_t no = FindOutside(target, u"の");
  Text name = no ? trim(TextView(target).substr(0, no - 1)) : Text();
  if (name.empty()) {
    MissingArgument(engine);
    return;
  }
  Text key = Evaluate(engine, trim(TextView(target).substr(no)));
  Text value = Evaluate(engine, record.object);
  if (name.find_first_of(u"（(") == Text::npos) {
    SetDictionaryEntry(engine, name, key, value);
    return;
  }
  // A name with an index (表（2）) is no variable of its own: the element becomes a
  // dictionary of this one key.
  Text dictionary = GetVariable(engine, name, {});
  SetVariable(engine, name, DictSet(dictionary, key, value));
}

void CommandDictionaryInit(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  // Binding "で" re-cuts the statement, so the を-argument is read after it.
  Text fields = BindExtra(record, {u"で"})[0];
  Text name = trim(record.object);
  if (name.empty() || trim(fields).empty()) {
    MissingArgument(engine);
    return;
  }
  Text dictionary = GetVariable(engine, name, {});
  TextList keys, sizes, types;
  long total = 0;
  for (const Text& cell : SplitArrayText(Evaluate(engine, fields))) {
    size_t eq = cell.find(u'=');
    if (eq == Text::npos) continue;
    Text field = trim(TextView(cell).substr(0, eq));
    if (field.empty()) continue;
    FieldType type = fieldType(trim(TextView(cell).substr(eq + 1)));
    dictionary = DictSet(dictionary, field, u"");
    keys.push_back(field);
    sizes.push_back(intText(type.size));
    types.push_back(type.type);
    total += type.size;
  }
  dictionary = DictSet(dictionary, u"__Keys", join(keys, u","));
  dictionary = DictSet(dictionary, u"__Size", join(sizes, u","));
  dictionary = DictSet(dictionary, u"__Type", join(types, u","));
  dictionary = DictSet(dictionary, u"__Total", intText(total));
  SetVariable(engine, name, std::move(dictionary));
}

void RegisterDictionaries(Orv& engine) {
  BindFunctions(engine, {{u"辞書", FunctionDictionary}, {u"辞書一覧", FunctionDictionaryKeys}});
  BindCommands(engine, {
                           {u"辞書保存", CommandDictionarySave},
                           {u"じしょほぞん", CommandDictionarySave},
                           {u"辞書初期化", CommandDictionaryInit},
                       });
}

}  // namespace orv
