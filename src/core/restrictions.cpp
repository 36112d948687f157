// Command restrictions.
#include "core/restrictions.h"

#include "core/engine.h"
#include "core/errors.h"

namespace orv {

// Non-digits are skipped: for "13" the sum is 4, giving "4130", which ProtectionSettingIntact
// accepts because 1+3+0 ends in 4. No digits give an empty setting.
Text MakeProtectionSetting(TextView categories) {
  int sum = 0;
  Text digits;
  for (char16_t c : categories) {
    if (c < u'0' || c > u'9') continue;
    digits.push_back(c);
    sum += c - u'0';
  }
  if (digits.empty()) return Text();
  Text out(1, static_cast<char16_t>(u'0' + sum % 10));
  out += digits;
  out += u"0";
  return out;
}

unsigned ProtectionCategories(TextView setting) {
  unsigned marks = 0;
  // Index 0 (the check digit) and the last character (the check term) are skipped, so a setting
  // shorter than three characters marks nothing.
  for (size_t i = 1; i + 1 < setting.size(); ++i) {
    char16_t c = setting[i];
    if (c >= u'0' && c <= u'9') marks |= 1u << (c - u'0');
  }
  return marks;
}

bool ProtectionSettingIntact(TextView setting) {
  if (setting.empty()) return true;
  if (setting.size() < 3) return false;
  int sum = 0;
  for (size_t i = 0; i < setting.size(); ++i) {
    char16_t c = setting[i];
    if (c < u'0' || c > u'9') return false;
    // Index 0 is the check digit, so only the characters after it are summed.
    if (i > 0) sum += c - u'0';
  }
  return setting[0] - u'0' == sum % 10;
}

void ReadProtectionSetting(Orv& engine, TextView setting) {
  if (setting.empty()) return;
  // Marks accumulate for the whole process, and stand even when the check fails.
  engine.restrictedCategories |= ProtectionCategories(setting);
  if (!ProtectionSettingIntact(setting))
    ReportMessage(engine, ErrorText::RestrictionSettingsDamaged, MsgIcon::Information);
}

bool Allowed(Orv& engine, int category) {
  // Only categories 0 to 2 are guarded; any other number, kConfirmation included, is always
  // allowed.
  if (category < 0 || category > 2) return true;
  if (!(engine.restrictedCategories & (1u << category))) return true;
  const StatementRecord* statement = engine.state.currentStatement;
  Text text = statement ? statement->text : Text();
  // With the confirmation mark set, the user's answer decides instead of an error. The statement
  // text is empty when no statement is current.
  if (engine.restrictedCategories & (1u << kConfirmation)) {
    Text question = u"次の命令を実行しますか？\rこの命令を実行しますか？\r" + text;
    return engine.ui.messageBox(question, engine.title, MsgButtons::YesNo, MsgIcon::Warning) ==
           kYes;
  }
  ReportError(engine, ErrorCode::RestrictedCommand, MsgIcon::Error, text);
  return false;
}

bool RestrictedSwitchOn(const Orv& engine) {
  return engine.restrictedSwitch;
}

}  // namespace orv
