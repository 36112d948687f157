// The registry as scripts see it.
#include "library/registry.h"

#include <cstdio>
#include <cstdlib>

#include "core/engine.h"
#include "core/errors.h"
#include "util/encoding.h"
#include "util/settings_store.h"

namespace orv {

namespace {

// RegistryRootName returns the entry from this table, not the caller's text, so any spelling that
// upper-cases to a root comes back in this exact form.
constexpr TextView kRoots[] = {
    u"HKEY_CLASSES_ROOT",     u"HKEY_CURRENT_USER",   u"HKEY_LOCAL_MACHINE", u"HKEY_USERS",
    u"HKEY_PERFORMANCE_DATA", u"HKEY_CURRENT_CONFIG", u"HKEY_DYN_DATA",
};

// Each byte becomes two upper-case hex digits, joined by commas. A zero byte ends the text, so
// bytes 41 0A 00 7F give "41,0A", and a leading zero byte gives "".
Text hexCells(std::string_view bytes) {
  Text out;
  for (unsigned char b : bytes) {
    if (b == 0) break;
    char cell[4];
    std::snprintf(cell, sizeof cell, "%02X", b);
    if (!out.empty()) out += u',';
    out += fromUtf8(cell);
  }
  return out;
}

// The value's bytes as Windows would hold them, for the types shown as byte cells.
Bytes valueBytes(const RegistryValue& value) {
  if (value.type == kRegBinary) {
    Bytes bytes;
    // Binary data holds one byte per code unit, and only its low byte is kept.
    for (char16_t c : value.data) bytes.push_back(static_cast<char>(c & 0xFF));
    return bytes;
  }
  // Multi-strings are NUL-separated, so their cells end with the first string.
  return toCp932(replaceAll(value.data, kCrLf, TextView(u"\0", 1)));
}

// The stored decimal text is parsed with strtoll: text that is not a number gives "00000000".
// Negative numbers wrap to 32 bits, so "-1" gives "FFFFFFFF", and "305419896" gives "12345678".
Text dwordText(TextView decimal) {
  long long n = std::strtoll(toUtf8(decimal).c_str(), nullptr, 10);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08llX",
                static_cast<unsigned long long>(n) & 0xFFFFFFFFull);
  return fromUtf8(digits);
}

// An empty key path gives the root alone, such as "HKEY_USERS".
Text fullKey(TextView root, TextView keyPath) {
  Text key(root);
  if (!keyPath.empty()) key += u"\\" + Text(keyPath);
  return key;
}

}  // namespace

std::optional<Text> RegistryRootName(TextView name) {
  Text upper = asciiUpper(name);
  for (TextView root : kRoots)
    if (upper == root) return Text(root);
  return std::nullopt;
}

std::optional<RegistryValuePlace> ParseRegistryValuePath(Orv& engine, TextView path) {
  size_t first = path.find(u'\\');
  size_t last = path.rfind(u'\\');
  // At least two backslashes are needed. For example, "HKEY_CURRENT_USER\Soft\Ver" gives the key
  // "HKEY_CURRENT_USER\Soft" and the value name "Ver". A trailing backslash names the default
  // value "".
  if (first == TextView::npos || last == first) {
    ReportError(engine, ErrorCode::InvalidKey, MsgIcon::Warning, path);
    return std::nullopt;
  }
  TextView rootText = path.substr(0, first);
  auto root = RegistryRootName(rootText);
  if (!root) {
    ReportError(engine, ErrorCode::InvalidKey, MsgIcon::Error, rootText);
    return std::nullopt;
  }
  // `root` keeps the script's own spelling for later error reports, while `key` starts with the
  // long root name.
  return RegistryValuePlace{Text(rootText),
                            fullKey(*root, path.substr(first + 1, last - first - 1)),
                            Text(path.substr(last + 1))};
}

std::optional<Text> ParseRegistryKeyPath(Orv& engine, TextView path) {
  size_t first = path.find(u'\\');
  if (first == TextView::npos) {
    ReportError(engine, ErrorCode::InvalidKey, MsgIcon::Warning, path);
    return std::nullopt;
  }
  TextView rootText = path.substr(0, first);
  auto root = RegistryRootName(rootText);
  if (!root) {
    ReportError(engine, ErrorCode::InvalidKey, MsgIcon::Error, rootText);
    return std::nullopt;
  }
  // A path such as "HKEY_USERS\" names the root key itself.
  return fullKey(*root, path.substr(first + 1));
}

std::optional<Text> RegistryReadText(TextView key, TextView name) {
  auto value = SettingsStore::User().value(key, name);
  if (!value) return std::nullopt;
  switch (value->type) {
    case kRegString:
    case kRegExpandString:
      // When there is no NUL, find gives npos and the whole data is kept.
      return value->data.substr(0, value->data.find(u'\0'));
    case kRegDword:
      return dwordText(value->data);
    default:
      return hexCells(valueBytes(*value));
  }
}

SettingChange RegistryWriteString(Orv& engine, TextView key, TextView name, TextView value,
                                  int askCategory) {
  if (!Allowed(engine, askCategory)) return SettingChange::kRefused;
  bool done = SettingsStore::User().setValue(key, name, {kRegString, Text(value)});
  return done ? SettingChange::kDone : SettingChange::kFailed;
}

SettingChange RegistryDeleteKey(Orv& engine, TextView key, bool withSubtree, int askCategory) {
  if (!Allowed(engine, askCategory)) return SettingChange::kRefused;
  SettingsStore& store = SettingsStore::User();
  // The sub-keys are checked before deleting, so a refused non-recursive delete changes nothing.
  if (!withSubtree && !store.subKeys(key).empty()) return SettingChange::kFailed;
  return store.deleteKey(key) ? SettingChange::kDone : SettingChange::kFailed;
}

}  // namespace orv
