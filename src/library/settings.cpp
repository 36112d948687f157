// Registry, settings files and application settings. A path written with "の" chooses
// the store by its first part: "レジストリ" (a value path "ROOT\key\name"), "設定ファイル"
// (section and key of the INI file that the property "設定ファイル" names), or any other
// word, an application's name (one key among the user's application settings).
#include "library/settings.h"

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/restrictions.h"
#include "library/arguments.h"
#include "library/families.h"
#include "util/brackets.h"
#include "util/ini_file.h"
#include "util/paths.h"
#include "util/serialize.h"
#include "util/settings_store.h"

namespace orv {

namespace {

struct SettingsFileState : Orv::ModuleState {
  Text path;
  void resetForRun(Orv&) override { path.clear(); }
};

}  // namespace

Text& SettingsFile(Orv& engine) {
  return engine.moduleState<SettingsFileState>().path;
}

namespace {

constexpr TextView kRegistryWord = u"レジストリ";
constexpr TextView kSettingsFileWord = u"設定ファイル";
// Application settings live under this system's name, one section per application.
constexpr TextView kApplication = u"Orvalis";
constexpr TextView kApplicationSectionPrefix = u"AppSettings\\";
constexpr TextView kDefaultName = u"(既定)";

// The path cut at every "の" outside brackets; the first part as written, trimmed.
TextList pathParts(TextView path) {
  TextList parts = SplitAtOutside(path, u"の");
  parts[0] = trim(parts[0]);
  return parts;
}

Text applicationSection(TextView application) {
  return Text(kApplicationSectionPrefix) + Text(application);
}

void reportSettingsFileIncomplete(Orv& engine) {
  ReportMessage(engine, ErrorText::MissingSettingArguments, MsgIcon::Error);
}

// ---- writing ----

void writeRegistry(Orv& engine, const TextList& parts, TextView value) {
  if (parts.size() != 2) {
    MissingArgument(engine);
    return;
  }
  auto place = ParseRegistryValuePath(engine, Evaluate(engine, parts[1]));
  if (!place) return;
  if (RegistryWriteString(engine, place->key, place->name, value) != SettingChange::kDone)
    ReportError(engine, ErrorCode::RegistryWriteFailed, MsgIcon::Warning, place->root);
}

void writeSettingsFile(Orv& engine, const TextList& parts, TextView value) {
  if (parts.size() != 3 || SettingsFile(engine).empty()) {
    reportSettingsFileIncomplete(engine);
    return;
  }
  Text section = Evaluate(engine, parts[1]);
  Text key = Evaluate(engine, parts[2]);
  if (!Allowed(engine, kFileWrites)) return;
  if (!WriteIniValue(toSystemPathIgnoringCase(SettingsFile(engine)), section, key, value))
    ReportError(engine, ErrorCode::SettingsFileWriteFailed, MsgIcon::Error);
}

// A value is saved under its key; an empty value removes the key, or the whole
// application's section when no key is given. A store that cannot be written is
// reported as a failed registry write, which is where Windows keeps these settings.
void writeApplicationSetting(Orv& engine, const TextList& parts, TextView value) {
  if (parts.size() > 2 || (parts.size() == 1 && !value.empty())) {
    MissingArgument(engine);
    return;
  }
  Text section = applicationSection(parts[0]);
  Text key = parts.size() == 2 ? Evaluate(engine, parts[1]) : Text();
  if (!value.empty() && key.empty()) {
    MissingArgument(engine);
    return;
  }
  SettingsStore& store = SettingsStore::User();
  bool done = value.empty() ? store.deleteAppSetting(kApplication, section, key)
                            : store.setAppSetting(kApplication, section, key, value);
  if (!done) ReportError(engine, ErrorCode::RegistryWriteFailed, MsgIcon::Warning, parts[0]);
}

// "設定" (command): value を, path へ.
void CommandSetting(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (trimView(record.object).empty() || trimView(record.target).empty()) {
    MissingArgument(engine);
    return;
  }
  const Text value = Evaluate(engine, record.object);
  const TextList parts = pathParts(record.target);
  if (parts[0] == kRegistryWord)
    writeRegistry(engine, parts, value);
  else if (parts[0] == kSettingsFileWord)
    writeSettingsFile(engine, parts, value);
  else
    writeApplicationSetting(engine, parts, value);
}

// ---- reading ----

Text readRegistry(Orv& engine, const TextList& parts, const Text& fallback) {
  auto place = ParseRegistryValuePath(engine, Evaluate(engine, parts[1]));
  if (!place) return fallback;
  return RegistryReadText(place->key, place->name).value_or(fallback);
}

Text readSettingsFile(Orv& engine, const TextList& parts, const Text& fallback) {
  if (parts.size() != 3 || SettingsFile(engine).empty()) return fallback;
  Text section = Evaluate(engine, parts[1]);
  Text key = Evaluate(engine, parts[2]);
  return ReadIniValue(toSystemPathIgnoringCase(SettingsFile(engine)), section, key)
      .value_or(fallback);
}

Text readApplicationSetting(Orv& engine, const TextList& parts, const Text& fallback) {
  Text key = Evaluate(engine, parts[1]);
  return SettingsStore::User()
      .appSetting(kApplication, applicationSection(parts[0]), key)
      .value_or(fallback);
}

// "設定" (function): path を, default で.
void FunctionSetting(Orv& engine, Text& result, const Text& args) {
  const TextList a = RawArguments(args);
  const TextList parts = pathParts(ArgText(a, 0));
  const Text fallback = a.size() > 1 ? Evaluate(engine, a[1]) : Text();
  result.clear();
  // A registry path or an application's key is one part after the store's word.
  const bool oneKeyPart = parts[0] != kSettingsFileWord;
  if (parts.size() < 2 || (oneKeyPart && parts.size() > 2)) {
    ReportError(engine, ErrorCode::MissingCommandArguments, MsgIcon::Error);
    return;
  }
  if (parts[0] == kRegistryWord)
    result = readRegistry(engine, parts, fallback);
  else if (parts[0] == kSettingsFileWord)
    result = readSettingsFile(engine, parts, fallback);
  else
    result = readApplicationSetting(engine, parts, fallback);
}

// ---- listings ----

// The key a listing names, or nullopt (reported) when it is malformed or missing.
std::optional<Text> listedKey(Orv& engine, const Text& args) {
  const Text path = Evaluate(engine, args);
  auto key = ParseRegistryKeyPath(engine, path);
  if (!key) return std::nullopt;
  if (!SettingsStore::User().keyExists(*key)) {
    ReportError(engine, ErrorCode::InvalidKey, MsgIcon::Warning, path);
    return std::nullopt;
  }
  return key;
}

void FunctionRegistrySubKeys(Orv& engine, Text& result, const Text& args) {
  result.clear();
  if (auto key = listedKey(engine, args))
    result = JoinArrayText(SettingsStore::User().subKeys(*key));
}

void FunctionRegistryValueNames(Orv& engine, Text& result, const Text& args) {
  result.clear();
  auto key = listedKey(engine, args);
  if (!key) return;
  TextList names = SettingsStore::User().valueNames(*key);
  for (Text& name : names)
    if (name.empty()) name = Text(kDefaultName);
  result = JoinArrayText(names);
}

// "設定ファイル" (function): the settings file's path as the script set it.
void FunctionSettingsFile(Orv& engine, Text& result, const Text&) {
  result = SettingsFile(engine);
}

}  // namespace

SettingChange DeleteSettingsFileEntry(Orv& engine, TextView section, TextView key) {
  if (SettingsFile(engine).empty()) return SettingChange::kFailed;
  if (!Allowed(engine, kFileWrites)) return SettingChange::kRefused;
  return DeleteIniEntry(toSystemPathIgnoringCase(SettingsFile(engine)), section, key)
             ? SettingChange::kDone
             : SettingChange::kFailed;
}

void RegisterSettings(Orv& engine) {
  BindCommands(engine, {{u"設定", CommandSetting}});
  BindFunctions(engine, {
                            {u"設定", FunctionSetting},
                            {u"レジストリのサブキー一覧", FunctionRegistrySubKeys},
                            {u"レジストリの値一覧", FunctionRegistryValueNames},
                            {u"設定ファイル", FunctionSettingsFile},
                        });
}

}  // namespace orv
