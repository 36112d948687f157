// What the settings store keeps for files: the attributes Linux has no bit for (hidden,
// system, archive), file-type associations under the registry's HKEY_CLASSES_ROOT, and
// the deletion of registry keys, settings-file entries and associations by "削除".
#include <errno.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/restrictions.h"
#include "core/statement.h"
#include "library/arguments.h"
#include "library/file_family.h"
#include "library/files_internal.h"
#include "library/registry.h"
#include "library/settings.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/message_tables.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/settings_store.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr long kReadOnly = 1;
constexpr long kHidden = 2;
constexpr long kSystem = 4;
constexpr long kFolder = 16;
constexpr long kArchive = 32;
// The bits kept in the settings store; the others come from the file system.
constexpr long kStoredBits = kHidden | kSystem | kArchive;

// The store's name for a file's attributes: the absolute path, so that the same file
// keeps them from any working folder.
Text attributeSettingName(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec).lexically_normal();
  return u"attributes:" + fromSystemPath(absolute.string());
}

// The attribute bits of an existing file: read-only when nobody may write it, folder
// from its kind, hidden for a name beginning with "." (Linux's own mark of hidden
// files); hidden, system and archive as stored besides (without a stored value, a file
// has its archive bit, as a new file has).
long attributesOf(const std::string& path, const struct stat& st) {
  long bits = 0;
  if ((st.st_mode & 0222) == 0) bits |= kReadOnly;
  if (S_ISDIR(st.st_mode)) bits |= kFolder;
  const std::string name = fs::path(path).filename().string();
  if (!name.empty() && name.front() == '.') bits |= kHidden;
  if (auto stored = SettingsStore::User().own(attributeSettingName(path)))
    bits |= static_cast<long>(ToNumber(*stored)) & kStoredBits;
  else if (!S_ISDIR(st.st_mode))
    bits |= kArchive;
  return bits;
}

}  // namespace

// "ファイル属性": path (の), attribute name (について): "-1" when the file has every bit
// of the named attribute, else "0".
void FunctionFileAttribute(Orv& engine, Text& result, const Text& args) {
  result = u"0";
  const TextList raw = RawArguments(args);
  const Text path = Evaluate(engine, ArgText(raw, 0));
  Text name = trim(ArgText(raw, 1));
  long value = TableNumber(kFileAttributes, name);
  if (value < 0) {
    name = Evaluate(engine, name);
    value = name == u"0" ? 0 : TableNumber(kFileAttributes, name);
  }
  if (value < 0) {
    ReportMessage(engine, ErrorText::MissingAttribute, MsgIcon::Warning);
    return;
  }
  const std::string systemPath = toSystemPathIgnoringCase(path);
  struct stat st {};
  if (path.empty() || ::stat(systemPath.c_str(), &st) != 0) {
    ReportReadFailure(engine, path, path.empty() ? ENOENT : errno);
    return;
  }
  if ((attributesOf(systemPath, st) & value) == value) result = u"-1";
}

// "ファイル属性変更": file (を), attributes (へ), the names of the attribute table standing
// for their numbers. The read-only bit becomes the file's write permission; hidden,
// system and archive are kept in the settings store.
void CommandSetFileAttributes(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (!Allowed(engine, kFileWrites)) return;
  if (record.object.empty() || record.target.empty()) {
    MissingArgument(engine);
    return;
  }
  const Text path = Evaluate(engine, record.object);
  const Text valueText = trim(record.target) == u"0"
                             ? Text(u"0")
                             : EvaluateWithTable(engine, kFileAttributes, record.target);
  if (!IsNumber(valueText)) {
    ReportError(engine, ErrorCode::NotSpecified, MsgIcon::Warning,
                ErrorDetailText(ErrorDetail::AttributeToRead));
    return;
  }
  const long bits = static_cast<long>(ToNumber(valueText));
  const std::string systemPath = toSystemPathIgnoringCase(path);
  struct stat st {};
  if (path.empty() || ::stat(systemPath.c_str(), &st) != 0) {
    ReportReadFailure(engine, path, path.empty() ? ENOENT : errno);
    return;
  }
  mode_t mode = st.st_mode & 07777;
  if (bits & kReadOnly)
    mode &= ~static_cast<mode_t>(0222);
  else if ((mode & 0222) == 0)
    mode |= S_IWUSR;
  if (mode != (st.st_mode & 07777) && ::chmod(systemPath.c_str(), mode) != 0) {
    ReportWriteFailure(engine, path, errno);
    return;
  }
  if (!SettingsStore::User().setOwn(attributeSettingName(systemPath), intText(bits & kStoredBits)))
    ReportError(engine, ErrorCode::CannotSaveFile, MsgIcon::Error,
                ErrorDetailText(ErrorDetail::SettingNotSaved));
}

void MoveStoredAttributes(const std::string& from, const std::string& to) {
  SettingsStore& store = SettingsStore::User();
  const Text fromName = attributeSettingName(from);
  auto stored = store.own(fromName);
  if (!stored) return;
  store.deleteOwn(fromName);
  if (!to.empty()) store.setOwn(attributeSettingName(to), *stored);
}

// ---- associations ----

namespace {

constexpr TextView kClassesRoot = u"HKEY_CLASSES_ROOT\\";

Text extensionKey(TextView extension) {
  Text ext = trim(extension);
  if (startsWith(ext, u".")) ext.erase(0, 1);  // ".txt" and "txt" name the same type
  return Text(kClassesRoot) + u"." + ext;
}

}  // namespace

// "関連づけ": extension (を), command line (へ), type name (として), icon (で, the command
// line when absent).
void CommandAssociate(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (!Allowed(engine, kRegistryWrites)) return;
  const TextList extra = BindExtra(record, {u"として", u"で"});
  if (record.object.empty() || record.target.empty()) {
    MissingArgument(engine);
    return;
  }
  const Text extension = Evaluate(engine, record.object);
  const Text command = Evaluate(engine, record.target);
  const Text typeName = Evaluate(engine, extra[0]);
  const Text icon = extra[1].empty() ? command : Evaluate(engine, extra[1]);
  const Text extKey = extensionKey(extension);
  Text className = RegistryReadText(extKey, u"").value_or(Text());
  // The user allowed the association once above; its writes do not ask again.
  auto write = [&](const Text& key, TextView value) {
    return RegistryWriteString(engine, key, u"", value, -1) == SettingChange::kDone;
  };
  bool ok = true;
  if (className.empty()) {
    Text ext = trim(extension);
    if (startsWith(ext, u".")) ext.erase(0, 1);
    className = u"File" + toUpperCase(ext);
    ok = write(extKey, className);
  }
  const Text classKey = Text(kClassesRoot) + className;
  ok = ok && write(classKey, typeName) && write(classKey + u"\\shell\\open\\command", command) &&
       write(classKey + u"\\DefaultIcon", icon);
  if (!ok)
    ReportError(engine, ErrorCode::RegistryWriteFailed, MsgIcon::Warning, u"HKEY_CLASSES_ROOT");
}

// An extension, "の" and "関連付け": the class registered for the extension is taken away
// with everything under it (its open command and icon).
void DeleteAssociation(Orv& engine, TextView argumentRaw) {
  if (!Allowed(engine, kSystemOperations)) return;
  const size_t at = FindLastOutside(argumentRaw, u"の");
  if (at == 0) return;
  const Text extension = Evaluate(engine, argumentRaw.substr(0, at - 1));
  const Text className = RegistryReadText(extensionKey(extension), u"").value_or(Text());
  if (!className.empty()) RegistryDeleteKey(engine, Text(kClassesRoot) + className, true, -1);
}

// ---- registry keys and settings-file entries ----

// "レジストリの" + root, "\" and the key path: with "完全" the key and everything under it
// (but never a key right under a root), otherwise the key alone, which must have no
// sub-keys. Deleting is a registry write like any other, so the restriction is asked.
void DeleteRegistryKey(Orv& engine, TextView keyRaw, TextView option) {
  const Text key = Evaluate(engine, keyRaw);
  const size_t slash = key.find(u'\\');
  const auto root = RegistryRootName(TextView(key).substr(0, slash));
  if (!root) return;
  const Text subKey = slash == Text::npos ? Text() : key.substr(slash + 1);
  const bool whole = option == u"完全";
  if (whole && subKey.find(u'\\') == Text::npos) {
    ReportMessage(engine, ErrorText::ProtectedKey, MsgIcon::Error, key);
    return;
  }
  if (subKey.empty()) {
    ReportError(engine, ErrorCode::RegistryDeleteFailed, MsgIcon::Warning, key);
    return;
  }
  if (RegistryDeleteKey(engine, *root + u"\\" + subKey, whole) == SettingChange::kFailed)
    ReportError(engine, ErrorCode::RegistryDeleteFailed, MsgIcon::Warning, key);
}

// "設定ファイルの" + section, "の" and key (or the section alone): the entry is removed
// from the settings file.
void DeleteSettingsEntry(Orv& engine, TextView pathRaw) {
  const TextList parts = SplitAtOutside(pathRaw, u"の");
  const Text section = Evaluate(engine, ArgText(parts, 0));
  const Text key = parts.size() > 1 ? Evaluate(engine, parts[1]) : Text();
  if (DeleteSettingsFileEntry(engine, section, key) == SettingChange::kFailed)
    ReportError(engine, ErrorCode::SettingsFileWriteFailed, MsgIcon::Error);
}

// "プログラムファイルフォルダ": where programs are installed; the registry value when a
// setting gives one, otherwise /opt/, the place for add-on programs on Linux.
void FunctionProgramFilesFolder(Orv&, Text& result, const Text&) {
  const Text folder =
      RegistryReadText(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                       u"ProgramFilesDir")
          .value_or(Text());
  result =
      folder.empty() ? Text(u"/opt/") : WithTrailingSeparator(fromSystemPath(toSystemPath(folder)));
}

}  // namespace orv
