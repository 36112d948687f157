// Command restrictions.
#include "host/restrictions.h"

#include "core/engine.h"
#include "core/errors.h"

namespace orv {

// Keeps only the digits 0 to 9, puts the sum of those digits modulo 10 in front as a check digit
// and appends "0"; for example, "13" has a sum of 4 and gives "4130", and input with no digits
// gives "".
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

void ReadProtectionSetting(Orv& engine, TextView setting) {
  if (setting.empty()) return;
  bool digitsOnly = true;
  int sum = 0;
  // Index 0 holds the check digit, so it is left out of the sum, and the last character is not
  // marked as a category. For "4130" the sum is 1+3+0 = 4, which matches the check digit, and bits
  // 1 and 3 are set.
  for (size_t i = 0; i < setting.size(); ++i) {
    char16_t c = setting[i];
    if (c < u'0' || c > u'9') {
      digitsOnly = false;
      continue;
    }
    if (i > 0) sum += c - u'0';
    // Marks accumulate for the whole process.
    if (i > 0 && i + 1 < setting.size()) engine.restrictedCategories |= 1u << (c - u'0');
  }
  bool intact = digitsOnly && setting.size() >= 3 && setting[0] - u'0' == sum % 10;
  if (!intact) ReportMessage(engine, u"保護機能の設定が壊れています。", 0, MsgIcon::Information);
}

// Categories outside 0 to 2 are always allowed. A marked category is either put to the user as a
// yes/no question or refused with error 99.
bool Allowed(Orv& engine, int category) {
  if (category < 0 || category > 2) return true;
  if (!(engine.restrictedCategories & (1u << category))) return true;
  const StatementRecord* statement = engine.state.currentStatement;
  Text text = statement ? statement->text : Text();
  if (engine.restrictedCategories & (1u << kConfirmation)) {
    Text question = u"次の命令を実行しますか？\rこの命令を実行しますか？\r" + text;
    return engine.ui.messageBox(question, engine.title, MsgButtons::YesNo, MsgIcon::Warning) == kYes;
  }
  ReportError(engine, 99, MsgIcon::Error, text);
  return false;
}

bool RestrictedSwitchOn(const Orv& engine) { return engine.restrictedSwitch; }

}  // namespace orv
