// Conditions, "もし" blocks and "分岐".
#include "core/conditions.h"

#include <sys/stat.h>

#include <cmath>
#include <unordered_map>

#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/object_access.h"
#include "core/prepare.h"
#include "core/quick_number.h"
#include "core/stack_guard.h"
#include "core/statement_loop.h"
#include "core/variable_store.h"
#include "core/variables.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/regex.h"
#include "util/serialize.h"

namespace orv {
namespace {

// ---- the block-depth table ----

// Values of BlockDepthTable::close besides line indices.
constexpr int32_t kOutsideBlocks = -1;
constexpr int32_t kUnclosed = -2;

bool opensBlock(const Text& text) {
  return startsWith(text, u"もし") && text != u"もし終わり" && endsWith(text, u"なら");
}

int depthOf(const ProgramUnit& unit, long line) {
  if (line < 0 || static_cast<size_t>(line) >= unit.blocks.depth.size()) return 0;
  return unit.blocks.depth[static_cast<size_t>(line)];
}

int32_t closeOf(const ProgramUnit& unit, long line) {
  if (line < 0 || static_cast<size_t>(line) >= unit.blocks.close.size()) return kOutsideBlocks;
  return unit.blocks.close[static_cast<size_t>(line)];
}

// ---- conditions ----

bool isQuotedAscii(TextView t) {
  return t.size() >= 2 && t.front() == u'"' && t.back() == u'"';
}

int typeTestMode(TextView word) {
  static const std::pair<TextView, int> kTests[] = {
      {u"存在する", kExists},   {u"ファイル", kIsFile}, {u"フォルダ", kIsFolder},
      {u"大文字", kUpper},      {u"小文字", kLower},    {u"ひらがな", kHiragana},
      {u"カタカナ", kKatakana}, {u"半角", kHalfWidth},  {u"全角", kFullWidth},
      {u"数字", kDigits},       {u"文字", kNotNumber},  {u"オブジェクト", kObjectExists},
  };
  for (const auto& [name, mode] : kTests)
    if (word == name) return mode;
  return kPattern;
}

bool fileStat(TextView path, struct stat& st) {
  return ::stat(toSystemPath(path).c_str(), &st) == 0;
}

bool hasHalfWidth(TextView t) {
  for (char16_t c : t)
    if (isHalfWidthChar(c)) return true;
  return false;
}

bool allIn(TextView t, bool (*test)(char16_t)) {
  for (char16_t c : t)
    if (!test(c)) return false;
  return true;
}

bool typeTest(Orv& engine, int mode, const Text& l) {
  struct stat st {};
  switch (mode) {
    case kExists:
      return !l.empty() && fileStat(l, st);
    case kIsFile:
      return !l.empty() && fileStat(l, st) && S_ISREG(st.st_mode);
    case kIsFolder:
      return !l.empty() && fileStat(l, st) && S_ISDIR(st.st_mode);
    case kUpper:
      return !l.empty() && !IsNumber(l) && hasHalfWidth(l) && l == toUpperCase(l);
    case kLower:
      return !l.empty() && !IsNumber(l) && hasHalfWidth(l) && l == toLowerCase(l);
    case kHiragana:
      return allIn(l, [](char16_t c) { return isHiragana(c); });
    case kKatakana:
      return allIn(l, [](char16_t c) { return isKatakana(c); });
    case kHalfWidth:
      return !l.empty() && l == toHalfWidth(l);
    case kFullWidth:
      return !l.empty() && l == toFullWidth(l);
    case kDigits:
      return !l.empty() && IsNumber(l);
    case kNotNumber:
      return !IsNumber(l);
    case kObjectExists:
      return ObjectExists(engine, l);
    default:
      return false;
  }
}

bool isNumberOrEmpty(const Text& t) {
  return t.empty() || IsNumber(t);
}

Text normalisedNumber(const Text& t) {
  return formatNumber(ToNumber(t));
}

// Which characters of a condition stand outside its literals, 「…」 and "…": operators and
// markers are recognised there only. 「」 are counted as brackets are (a text whose 「 and
// 」 do not balance has no such literal), and ASCII quotes pair up when their number is
// even.
std::vector<bool> outsideLiterals(TextView text) {
  size_t opens = 0, closes = 0, quotes = 0;
  for (char16_t c : text) {
    opens += c == u'「';
    closes += c == u'」';
    quotes += c == u'"';
  }
  const bool corners = opens > 0 && opens == closes;
  const bool quoted = quotes > 0 && quotes % 2 == 0;
  std::vector<bool> outside(text.size());
  int depth = 0;
  bool inQuote = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (corners && c == u'「') ++depth;
    if (corners && c == u'」') --depth;
    if (quoted && c == u'"') inQuote = !inQuote;
    outside[i] = depth == 0 && !inQuote;
  }
  return outside;
}

// The first occurrence of `what` that starts outside the literals.
size_t findOutsideLiterals(TextView text, TextView what, const std::vector<bool>& outside) {
  for (size_t p = text.find(what); p != TextView::npos; p = text.find(what, p + 1))
    if (outside[p]) return p;
  return TextView::npos;
}

// Finds the comparison operator (mode 0) or the subject marker; returns its position
// (0-based) and length, adjusting `mode`.
bool findSplit(TextView text, const std::vector<bool>& outside, int& mode, size_t& at,
               size_t& length) {
  if (mode == kEqual) {
    static const std::pair<TextView, int> kOperators[] = {
        {u"＞＝", kGreaterEqual}, {u"＜＝", kLessEqual}, {u"＜＞", kNotEqual}, {u"！＝", kNotEqual},
        {u"＞", kGreater},        {u"＜", kLess},        {u"＝", kEqual},
    };
    for (const auto& [op, m] : kOperators) {
      size_t p = findOutsideLiterals(text, op, outside);
      if (p != TextView::npos) {
        mode = m;
        at = p;
        length = op.size();
        return true;
      }
    }
  }
  // The subject marker that comes first in the text, so that the "は" of "または" in
  // "A が 「x」 または 「y」" is not taken for the marker.
  bool found = false;
  for (TextView marker : {u"は、", u"は ", u"が ", u"が、"}) {
    size_t p = findOutsideLiterals(text, marker, outside);
    if (p != TextView::npos && (!found || p < at)) {
      at = p;
      length = marker.size();
      found = true;
    }
  }
  return found;
}

// Half-width comparison operators outside literals are read as their full-width forms.
// Each character maps to its own full-width form, so one pass does what replacing ">=",
// "<=", "<>", "!=", ">", "<" and "=" in turn does.
Text fullWidthOperators(TextView text, const std::vector<bool>& outside) {
  Text t(text);
  for (size_t i = 0; i < t.size(); ++i) {
    if (!outside[i]) continue;
    switch (t[i]) {
      case u'>':
        t[i] = u'＞';
        break;
      case u'<':
        t[i] = u'＜';
        break;
      case u'=':
        t[i] = u'＝';
        break;
      case u'!':
        if (i + 1 < t.size() && t[i + 1] == u'=') t[i] = u'！';
        break;
      default:
        break;
    }
  }
  return t;
}

}  // namespace

void BuildBlockTable(Orv& engine, ProgramUnit& unit) {
  const size_t n = unit.lines.size();
  auto& depth = unit.blocks.depth;
  auto& close = unit.blocks.close;
  depth.assign(n, 0);
  close.assign(n, kOutsideBlocks);
  // One pass with the open blocks on a stack: a "もし" line ending in "なら" opens a
  // block, "もし終わり" closes the innermost one. Lines inside a block, and its
  // "もし終わり", lie one deeper than its opening line.
  std::vector<int32_t> open;
  std::vector<int32_t> owner(n, kOutsideBlocks);  // the innermost opener around each line
  for (size_t i = 0; i < n; ++i) {
    const Text& text = unit.lines[i].text;
    depth[i] = static_cast<int32_t>(open.size());
    if (!open.empty()) owner[i] = open.back();
    if (text == u"もし終わり") {
      if (open.empty()) {
        depth[i] = 1;  // an end without a block counts as the end of one
      } else {
        close[static_cast<size_t>(open.back())] = static_cast<int32_t>(i);
        open.pop_back();
      }
    } else if (opensBlock(text)) {
      close[i] = kUnclosed;
      open.push_back(static_cast<int32_t>(i));
    }
  }
  for (size_t i = 0; i < n; ++i)
    if (close[i] == kOutsideBlocks && owner[i] != kOutsideBlocks)
      close[i] = close[static_cast<size_t>(owner[i])];
  // Only the innermost block left open is reported; the run skips what it holds.
  if (!open.empty())
    ReportError(engine, ErrorCode::MissingIfEnd, MsgIcon::Information, {}, {},
                static_cast<long>(open.back()) + 1);
}

bool PatternMatches(Orv& engine, TextView pattern, TextView text) {
  Text error;
  auto regex = Regex::compile(pattern, {}, error);
  if (!regex) {
    ReportError(engine, ErrorCode::InvalidRegex, MsgIcon::Warning, error);
    return false;
  }
  return regex->test(text);
}

namespace {

std::shared_ptr<const ConditionPlan> conditionPlan(Orv& engine, int mode, TextView conditionText) {
  auto& plans = engine.conditionCaches->conditions;
  Text key(conditionText);
  key.push_back(static_cast<char16_t>(u'0' + mode));
  if (auto it = plans.find(key); it != plans.end()) return it->second;
  if (plans.size() > 20000) plans.clear();

  auto made = std::make_shared<ConditionPlan>();
  ConditionPlan& plan = *made;
  const std::vector<bool> outside = outsideLiterals(conditionText);
  Text condition = fullWidthOperators(conditionText, outside);
  size_t at = 0, length = 0;
  plan.mode = mode;
  if (findSplit(condition, outside, plan.mode, at, length)) {
    plan.valid = true;
    plan.left = condition.substr(0, at);
    plan.right = trim(TextView(condition).substr(at + length));
    const Text& r = plan.right;
    const std::vector<bool> rightOutside = outsideLiterals(r);
    if (isQuotedAscii(r)) {
      Text inside = r.substr(1, r.size() - 2);
      int test = typeTestMode(inside);
      if (test == kPattern) {
        plan.pattern = true;
        plan.patternText = inside;
      } else {
        plan.typeTest = true;
        plan.mode = test;
      }
    } else if (size_t p = findOutsideLiterals(r, u" から ", rightOutside); p != Text::npos) {
      plan.mode = kRange;
      plan.rangeFrom = r.substr(0, p);
      plan.rangeTo = r.substr(p + 4);
    } else if (size_t q = findOutsideLiterals(r, u" または ", rightOutside); q != Text::npos) {
      plan.mode = kEither;
      plan.rangeFrom = r.substr(0, q);
      plan.rangeTo = r.substr(q + 5);
    }
    PlanCache& cache = *engine.plans;
    plan.leftPlan = cache.get(plan.left);
    if (plan.mode == kRange || plan.mode == kEither) {
      plan.fromPlan = cache.get(plan.rangeFrom);
      plan.toPlan = cache.get(plan.rangeTo);
    } else if (!plan.typeTest && !plan.pattern) {
      plan.rightPlan = cache.get(plan.right);
      plan.comparesValues = plan.mode <= kLessEqual;
    }
  }
  plans.emplace(std::move(key), made);
  return made;
}

}  // namespace

bool EvaluateCondition(Orv& engine, int mode, TextView conditionText) {
  return EvaluatePlannedCondition(engine, *conditionPlan(engine, mode, conditionText));
}

namespace {

// Two number texts compared as the language compares them: each read as its shown form
// (15 significant digits). A whole number below 10^15 is its own shown form, so it needs
// no formatting.
double shownNumber(const Text& t) {
  double x = ToNumber(t);
  if (x == std::trunc(x) && std::fabs(x) < 1e15) return x;
  return ToNumber(formatNumber(x));
}

// A text that reads as a number (or is empty) as its shown number.
bool shownNumberOf(const Text& t, double& out) {
  if (!isNumberOrEmpty(t)) return false;
  out = shownNumber(t);
  return true;
}

bool compareNumbers(int mode, double x, double y) {
  switch (mode) {
    case kEqual:
      return x == y;
    case kNotEqual:
      return x != y;
    case kGreater:
      return x > y;
    case kLess:
      return x < y;
    case kGreaterEqual:
      return x >= y;
    default:
      return x <= y;
  }
}

}  // namespace

namespace {
bool compareTexts(int mode, Text l, Text r, Text b, Text c);
}  // namespace

namespace {

// EvaluatePlannedCondition for every condition but two numbers compared.
[[gnu::noinline]] bool evaluateConditionSlowly(Orv& engine, const ConditionPlan& plan) {
  int mode = plan.mode;
  if (!plan.valid) {
    ReportError(engine, ErrorCode::UnreadableCondition, MsgIcon::Warning);
    return false;
  }
  ScriptValue left;
  EvaluatePlanValue(engine, *plan.leftPlan, left);
  if (plan.pattern) {
    bool found = false;
    Text value = GetVariable(engine, plan.patternText, {}, &found);
    return PatternMatches(engine, found ? value : plan.patternText, left.text());
  }
  if (plan.typeTest) return typeTest(engine, mode, left.text());

  if (mode == kRange || mode == kEither) {
    Text b = EvaluatePlan(engine, *plan.fromPlan);
    Text c = EvaluatePlan(engine, *plan.toPlan);
    return compareTexts(mode, left.takeText(), Text(), std::move(b), std::move(c));
  }
  ScriptValue right;
  EvaluatePlanValue(engine, *plan.rightPlan, right);
  // A side that is a number already is compared without writing it out and reading it
  // back; its text is never empty, so the two texts differ unless the numbers are equal.
  double x = 0, y = 0;
  const bool leftNumber = left.exactNumber(x), rightNumber = right.exactNumber(y);
  if (mode <= kLessEqual && (leftNumber || rightNumber) &&
      (leftNumber || shownNumberOf(left.text(), x)) &&
      (rightNumber || shownNumberOf(right.text(), y)))
    return compareNumbers(mode, x, y);
  return compareTexts(mode, left.takeText(), right.takeText(), Text(), Text());
}

}  // namespace

namespace {

// EvaluatePlannedCondition, inline where a "もし" decides.
[[gnu::always_inline]] inline bool conditionHolds(Orv& engine, const ConditionPlan& plan) {
  if (plan.comparesValues) {
    // Two numbers compare as numbers, as the values would, without making values of them.
    double x = 0, y = 0;
    if (QuickNumber(engine, *plan.leftPlan, x) && QuickNumber(engine, *plan.rightPlan, y))
      return compareNumbers(plan.mode, x, y);
  }
  return evaluateConditionSlowly(engine, plan);
}

}  // namespace

bool EvaluatePlannedCondition(Orv& engine, const ConditionPlan& plan) {
  return conditionHolds(engine, plan);
}

namespace {

// The comparison of the two sides' texts (`b` and `c`: the two values of modes 6 and 7).
[[gnu::noinline]] bool compareTexts(int mode, Text l, Text r, Text b, Text c) {
  if (mode <= kLessEqual && l != r && isNumberOrEmpty(l) && isNumberOrEmpty(r))
    return compareNumbers(mode, shownNumber(l), shownNumber(r));
  switch (mode) {
    case kEqual:
      return l == r;
    case kNotEqual:
      return l != r;
    case kGreater:
    case kLess:
    case kGreaterEqual:
    case kLessEqual: {
      auto x = parseStrictNumber(l), y = parseStrictNumber(r);
      if (!x || !y) return false;
      if (mode == kGreater) return *x > *y;
      if (mode == kLess) return *x < *y;
      if (mode == kGreaterEqual) return *x >= *y;
      return *x <= *y;
    }
    case kRange: {
      double x = parseStrictNumber(l).value_or(0);
      return x >= ToNumber(b) && x <= ToNumber(c);
    }
    case kEither: {
      if (isNumberOrEmpty(b) && isNumberOrEmpty(c)) {
        if (isNumberOrEmpty(l)) l = normalisedNumber(l);
        b = normalisedNumber(b);
        c = normalisedNumber(c);
      }
      return l == b || l == c;
    }
    default:
      return false;
  }
}

}  // namespace

bool EvaluateGroups(Orv& engine, TextView condition, int mode, bool any) {
  size_t found = 0, end = 0;
  Text content = GroupContent(condition, u"［", u"］", 1, &found, &end);
  if (!found || !end) return EvaluateCondition(engine, mode, condition);
  bool anyTrue = false;
  while (found && end) {
    bool r = EvaluateCondition(engine, mode, content);
    if (any && r) anyTrue = true;
    if (!any && !r) return false;
    if (any && r) return true;
    content = GroupContent(condition, u"［", u"］", end + 1, &found, &end);
    if (!found || !end) break;
  }
  return any ? anyTrue : true;
}

namespace {

// Runs the lines of a "もし" block from `first` at body depth `depth`; `run` tells
// whether the current branch runs. `close` is the line of the block's "もし終わり", or
// kOutsideBlocks when the block form stands where no block was opened: its end is then
// the first shallower line.
void runBlock(Orv& engine, bool run, long first, int depth, long close) {
  ProgramState& st = engine.state;
  const long unitIndex = st.currentUnit;
  auto lineCount = [&]() {
    return static_cast<long>(st.units[static_cast<size_t>(unitIndex)].lines.size());
  };
  // The block ends before this line.
  auto blockEnd = [&]() {
    if (close != kOutsideBlocks) return close + 1;
    const ProgramUnit& unit = st.units[static_cast<size_t>(unitIndex)];
    long n = lineCount();
    for (long i = first; i < n; ++i)
      if (depthOf(unit, i) == depth - 1) return i;
    return n;
  };

  for (long n = first;; ++n) {
    if (st.stop || st.exitProcedure || st.exitBlock) break;
    if (n >= lineCount()) {
      ReportError(engine, ErrorCode::MissingIfEnd, MsgIcon::Information);
      return;
    }
    ProgramUnit& unit = st.units[static_cast<size_t>(unitIndex)];
    StatementRecord& line = unit.lines[static_cast<size_t>(n)];
    int d = depthOf(unit, n);
    if (d < depth) continue;
    if (d == depth) {
      const Text& text = line.text;
      // Compared by length first: most lines of a block are none of these words, whose
      // lengths are known when compiling.
      static constexpr TextView kIfEnd = u"もし終わり", kElse = u"他なら",
                                kOtherwise = u"でないなら", kElseIf = u"他でもし";
      if (sameText(text, kIfEnd)) break;
      if (sameText(text, kElse) || sameText(text, kOtherwise)) {
        if (run) break;
        run = true;
        continue;
      }
      if (text.size() >= kElseIf.size() && TextView(text).substr(0, kElseIf.size()) == kElseIf) {
        if (!run) {
          st.currentLine = n;
          StatementRecord branch = line;
          branch.object = text.substr(4);
          branch.ifPlan.reset();  // read from the new object
          branch.oneLineParts.reset();
          branch.quickRun = nullptr;
          RunIf(engine, branch);
          return;  // the branch finishes the block and moves past its end
        }
        break;
      }
    }
    if (!run) continue;
    st.currentLine = n;
    ExecuteStatement(engine, line);
    if (st.jumpPending) {
      long target = st.currentLine + 1;
      // A jump to a label outside the block leaves the block; the enclosing runner
      // continues at the label.
      if (target < first || target >= blockEnd()) return;
      st.jumpPending = false;
      n = st.currentLine;
    }
  }
  if (st.stop) return;
  st.exitBlock = false;
  st.jumpTo(blockEnd() - 1);
}

}  // namespace

namespace {

// The condition plans of a "もし" statement's groups, found as EvaluateGroups finds them.
void planGroups(Orv& engine, IfPlan& plan) {
  size_t found = 0, end = 0;
  Text content = GroupContent(plan.condition, u"［", u"］", 1, &found, &end);
  if (!found || !end) {
    plan.groups.push_back(conditionPlan(engine, plan.mode, plan.condition));
    return;
  }
  plan.grouped = true;
  while (found && end) {
    plan.groups.push_back(conditionPlan(engine, plan.mode, content));
    content = GroupContent(plan.condition, u"［", u"］", end + 1, &found, &end);
  }
}

// EvaluateGroups on the plans found beforehand.
bool evaluatePlannedGroups(Orv& engine, const IfPlan& plan) {
  if (!plan.grouped) return conditionHolds(engine, *plan.groups.front());
  for (const auto& group : plan.groups) {
    const bool r = EvaluatePlannedCondition(engine, *group);
    if (plan.any && r) return true;
    if (!plan.any && !r) return false;
  }
  return !plan.any;
}

std::shared_ptr<const IfPlan> ifPlan(Orv& engine, const Text& object) {
  auto& cache = engine.conditionCaches->ifs;
  if (auto it = cache.find(object); it != cache.end()) return it->second;
  if (cache.size() > 20000) cache.clear();
  auto made = std::make_shared<IfPlan>();
  IfPlan& plan = *made;
  plan.source = object;
  Text c = replaceAll(object, u"　", u" ");
  size_t a = c.find(u"なら");
  size_t p = a == Text::npos || a == 0 ? Text::npos : c.rfind(u' ', a - 1);
  if (a == Text::npos) {
    plan.error = ErrorCode::BadIfSyntax;
  } else if (p == Text::npos) {
    plan.error = ErrorCode::MissingSpace;
  } else {
    plan.condition = c.substr(0, p);
    Text word = c.substr(p + 1, a - p - 1);
    if (word == u"より上")
      plan.mode = kGreater;
    else if (word == u"より下")
      plan.mode = kLess;
    else if (word == u"以上")
      plan.mode = kGreaterEqual;
    else if (word == u"以下")
      plan.mode = kLessEqual;
    else if (word == u"のどれか")
      plan.any = true;
    else if (!word.empty() && word != u"でない")
      plan.error = ErrorCode::BadIfSyntax;

    // The statements of the one-line form.
    auto after = [&c](size_t from) {
      return from < c.size() ? trim(TextView(c).substr(from)) : Text();
    };
    size_t negation = c.find(u"でないなら");
    plan.negated = negation != Text::npos;
    if (!plan.negated) {
      plan.thenPart = after(a + 3);
    } else if (negation > a) {
      size_t from = a + 3;
      plan.thenPart =
          negation > from + 1 ? trim(TextView(c).substr(from, negation - 1 - from)) : Text();
      plan.elsePart = after(negation + 6);
    } else {
      // The first "なら" is the one of "でないなら": the statements run when the
      // condition does not hold.
      plan.elsePart = after(negation + 6);
    }
    if (!plan.error) planGroups(engine, plan);
  }
  if (object.size() <= Orv::kMaxCachedTextLength) cache.emplace(object, made);
  return made;
}

}  // namespace

namespace {

// Runs a long one-line part. A chain of one-line conditions, each the rest of the line
// before, is decided here one condition after another rather than one level deeper each
// time, so only one suffix of the line is held at once.
void runLongPart(Orv& engine, const Text& part) {
  Text current = part;
  const StatementRecord* enclosing = engine.state.currentStatement;
  while (current.size() > Orv::kMaxCachedTextLength) {
    StatementRecord statement = ClassifyStatement(trim(current), &engine.properties);
    if (statement.kind != kIf) break;
    CheckStack();
    engine.state.currentStatement = &statement;
    const std::shared_ptr<const IfPlan> plan = ifPlan(engine, statement.object);
    if (plan->error || (plan->thenPart.empty() && plan->elsePart.empty())) break;
    const bool holds = evaluatePlannedGroups(engine, *plan);
    engine.state.currentStatement = enclosing;
    current = holds ? plan->thenPart : plan->elsePart;
    if (current.empty()) return;
  }
  engine.state.currentStatement = enclosing;
  ExecuteText(engine, current);
}

// Runs the statement of a one-line "もし" that its condition chose. The statement is
// classified once and kept with the "もし" record, so a condition inside a loop or a
// procedure does not read its statement again on every pass; only very long texts (a
// chain of one-line conditions, each holding the rest) are classified each time.
void runOneLinePart(Orv& engine, StatementRecord& record, const std::shared_ptr<const IfPlan>& plan,
                    const Text& part, bool thenPart) {
  if (part.size() > Orv::kMaxCachedTextLength) {
    runLongPart(engine, part);
    return;
  }
  if (!record.oneLineParts || record.oneLineParts->plan != plan) {
    auto parts = std::make_shared<StatementRecord::OneLineParts>();
    parts->plan = plan;
    record.oneLineParts = std::move(parts);
  }
  std::shared_ptr<StatementRecord>& slot =
      thenPart ? record.oneLineParts->thenStatement : record.oneLineParts->elseStatement;
  if (!slot)
    slot = std::make_shared<StatementRecord>(ClassifyStatement(trim(part), &engine.properties));
  // The parts are made once per plan and the record's plan is never replaced, so the
  // statement outlives its run.
  StatementRecord* const statement = slot.get();
  const StatementRecord* enclosing = engine.state.currentStatement;
  ExecuteStatement(engine, *statement);
  engine.state.currentStatement = enclosing;
}

}  // namespace

namespace {

// The short way of a one-line "もし" read before: the condition, then the part it chose,
// run straight from the statement kept for it once there is one.
bool oneLineIfQuickly(Orv& engine, StatementRecord& record) {
  const std::shared_ptr<const IfPlan>& held = record.ifPlan;
  const bool r = evaluatePlannedGroups(engine, *held);
  const StatementRecord::OneLineParts* parts = record.oneLineParts.get();
  StatementRecord* statement = !parts || parts->plan != held ? nullptr
                               : r                           ? parts->thenStatement.get()
                                                             : parts->elseStatement.get();
  if (!statement) {
    runOneLinePart(engine, record, held, r ? held->thenPart : held->elsePart, r);
    return true;
  }
  const StatementRecord* enclosing = engine.state.currentStatement;
  ExecuteStatement(engine, *statement);
  engine.state.currentStatement = enclosing;
  return true;
}

}  // namespace

void RunIf(Orv& engine, StatementRecord& record) {
  if (!record.ifPlan) record.ifPlan = ifPlan(engine, record.object);
  // A record's plan is made once and never replaced (a "他でもし" branch is a copy with a
  // plan of its own), so it outlives whatever the condition and the statement run.
  const std::shared_ptr<const IfPlan>& held = record.ifPlan;
  const IfPlan& plan = *held;
  if (plan.error) {
    ReportError(engine, *plan.error, MsgIcon::Warning);
    return;
  }
  bool r = evaluatePlannedGroups(engine, plan);
  if (!plan.thenPart.empty() || !plan.elsePart.empty()) {
    record.quickRun = oneLineIfQuickly;
    runOneLinePart(engine, record, held, r ? plan.thenPart : plan.elsePart, r);
    return;
  }

  if (plan.negated) r = !r;
  ProgramState& st = engine.state;
  const ProgramUnit& unit = st.unit();
  long e = st.currentLine;
  const int32_t close = closeOf(unit, e);
  if (close == kUnclosed) {
    // The missing "もし終わり" was reported when the script was loaded; the block holds
    // every line to the end, and none of them runs.
    st.jumpTo(static_cast<long>(unit.lines.size()) - 1);
    return;
  }
  int depth = depthOf(unit, e) + 1;
  if (depthOf(unit, e + 1) == depthOf(unit, e)) depth = depthOf(unit, e);
  runBlock(engine, r, e + 1, depth, close);
}

// ---- 分岐 ----

namespace {

// One case line of a branch: the values it matches, each compiled once and evaluated
// whenever the case is tried. Several values are compared with their escapes removed.
struct CaseLine {
  std::vector<std::shared_ptr<const ValuePlan>> values;
  bool several = false;
};

bool caseMatches(Orv& engine, const CaseLine& line, const Text& v, bool vIsNumber) {
  for (const auto& plan : line.values) {
    Text piece = EvaluatePlan(engine, *plan);
    if (line.several) piece = Unescape(piece);
    if (vIsNumber) {
      auto a = parseStrictNumber(v), b = parseStrictNumber(piece);
      if (a && b && *a == *b) return true;
    } else if (piece == v) {
      return true;
    }
  }
  return false;
}

CaseLine compileCase(Orv& engine, const Text& caseText) {
  CaseLine line;
  Text text = ReplaceSeparators(caseText);
  line.several = FindCommaOutside(text) != 0;
  if (line.several) {
    for (const Text& piece : SplitArguments(text)) line.values.push_back(engine.plans->get(piece));
  } else {
    line.values.push_back(engine.plans->get(text));
  }
  return line;
}

}  // namespace

// The lines a branch meets while it looks for its case, in order, read from the lines of
// its unit once: its cases, and where the search ends.
struct BranchPlan {
  enum Stop { kCase, kOtherwise, kBranchEnd, kProcedureEnd };
  struct Step {
    Stop stop;
    long line;
    CaseLine matches;
  };
  std::vector<Step> steps;
  // The unit and line it was read for, and the unit's length then.
  long unit = -1, start = -1;
  size_t lineCount = 0;
};

namespace {

std::shared_ptr<const BranchPlan> compileBranch(Orv& engine, const LineTable& lines, long unit,
                                                long start) {
  auto plan = std::make_shared<BranchPlan>();
  plan->unit = unit;
  plan->start = start;
  plan->lineCount = lines.size();
  int nesting = 0;
  for (long n = start + 1; n < static_cast<long>(lines.size()); ++n) {
    const Text& text = lines[static_cast<size_t>(n)].text;
    if (text == u"分岐終わり") {
      if (nesting > 0) {
        --nesting;
        continue;
      }
      plan->steps.push_back({BranchPlan::kBranchEnd, n, {}});
      break;
    }
    if (text == u"終わり") {
      plan->steps.push_back({BranchPlan::kProcedureEnd, n, {}});
      break;
    }
    if (text.find(u"について分岐") != Text::npos) {
      ++nesting;
      continue;
    }
    if (nesting > 0) continue;
    if (text == u"他の場合") {
      plan->steps.push_back({BranchPlan::kOtherwise, n, {}});
      break;
    }
    if (endsWith(text, u"の場合"))
      plan->steps.push_back(
          {BranchPlan::kCase, n, compileCase(engine, text.substr(0, text.size() - 3))});
  }
  return plan;
}

}  // namespace

void CommandBranch(StatementRecord& record, ProgramState& st) {
  Orv& engine = *st.engine;
  if (record.target.empty()) {
    ReportError(engine, ErrorCode::NotSpecified, MsgIcon::Information,
                ErrorDetailText(ErrorDetail::Variable));
    return;
  }
  Text v = Evaluate(engine, record.target);
  bool vIsNumber = IsNumber(v);
  const long unitIndex = st.currentUnit;
  const long start = st.currentLine;
  auto lines = [&]() -> LineTable& { return st.units[static_cast<size_t>(unitIndex)].lines; };

  // Find the matching case.
  if (!record.branchPlan || record.branchPlan->unit != unitIndex ||
      record.branchPlan->start != start || record.branchPlan->lineCount != lines().size())
    record.branchPlan = compileBranch(engine, lines(), unitIndex, start);
  const std::shared_ptr<const BranchPlan> plan = record.branchPlan;  // held while cases run
  long matched = -1;
  for (const BranchPlan::Step& step : plan->steps) {
    if (step.stop == BranchPlan::kBranchEnd) {
      st.jumpTo(step.line);
      return;
    }
    if (step.stop == BranchPlan::kProcedureEnd) {
      ReportError(engine, ErrorCode::MissingBranchEnd, MsgIcon::Information);
      st.jumpTo(step.line);
      return;
    }
    if (step.stop == BranchPlan::kOtherwise || caseMatches(engine, step.matches, v, vIsNumber)) {
      matched = step.line;
      break;
    }
  }
  if (matched < 0) {
    ReportError(engine, ErrorCode::MissingBranchEnd, MsgIcon::Information);
    st.jumpTo(static_cast<long>(lines().size()) - 1);
    return;
  }

  // Run the case's lines; the next case line starts skipping, so there is no fall-through.
  bool running = true;
  int nesting = 0;
  long n = matched + 1;
  for (;; ++n) {
    if (n >= static_cast<long>(lines().size())) {
      ReportError(engine, ErrorCode::MissingBranchEnd, MsgIcon::Information);
      st.jumpTo(n - 1);
      return;
    }
    StatementRecord& line = lines()[static_cast<size_t>(n)];
    const Text& text = line.text;
    if (!running) {
      if (text.find(u"について分岐") != Text::npos)
        ++nesting;
      else if (text == u"分岐終わり" && nesting > 0) {
        --nesting;
        continue;
      }
    }
    if (nesting == 0 && text == u"分岐終わり") break;
    if (text == u"終わり") {
      ReportError(engine, ErrorCode::MissingBranchEnd, MsgIcon::Information);
      break;
    }
    if (nesting == 0 && (text == u"他の場合" || endsWith(text, u"の場合"))) {
      running = false;
      continue;
    }
    if (!running || nesting > 0) continue;
    st.currentLine = n;
    ExecuteStatement(engine, line);
    if (st.stop) return;
    if (st.exitProcedure || st.exitLoop) return;
    if (st.jumpPending) {
      st.jumpPending = false;
      n = st.currentLine;
    }
  }
  st.jumpTo(n);
}

}  // namespace orv
