// Conditions, "もし" blocks and "分岐".
#include "core/conditions.h"

#include <sys/stat.h>

#include <cmath>
#include <unordered_map>

#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/statement_loop.h"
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

struct BlockScanner {
  Orv& engine;
  ProgramUnit& unit;

  // Scans lines from..to; inside a block, every line gains one depth and the first
  // unvisited "もし終わり" closes the block.
  bool scan(size_t from, size_t to, bool inside, size_t opener) {
    auto& lines = unit.lines;
    auto& depth = unit.blocks.depth;
    auto& visited = unit.blocks.visited;
    for (size_t i = from; i <= to && i < lines.size(); ++i) {
      const Text& text = lines[i].text;
      if (startsWith(text, u"もし")) {
        bool isEnd = text == u"もし終わり";
        if (!isEnd && endsWith(text, u"なら") && !visited[i]) {
          if (!scan(i + 1, to, true, i)) return false;
        }
        if (isEnd && !visited[i]) {
          depth[i] += 1;
          visited[i] = true;
          return true;
        }
      }
      if (inside) {
        depth[i] += 1;
        visited[i] = true;
      }
    }
    if (!inside) return true;
    ReportError(engine, 24, MsgIcon::Information, {}, {}, static_cast<long>(opener) + 1);
    return false;
  }
};

int depthOf(const ProgramUnit& unit, long line) {
  if (line < 0 || static_cast<size_t>(line) >= unit.blocks.depth.size()) return 0;
  return unit.blocks.depth[static_cast<size_t>(line)];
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
      return engine.ui.objectExists(l);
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

// Finds the comparison operator (mode 0) or the subject marker; returns its position
// (0-based) and length, adjusting `mode`.
bool findSplit(TextView text, int& mode, size_t& at, size_t& length) {
  if (mode == kEqual) {
    static const std::pair<TextView, int> kOperators[] = {
        {u"＞＝", kGreaterEqual}, {u"＜＝", kLessEqual}, {u"＜＞", kNotEqual}, {u"！＝", kNotEqual},
        {u"＞", kGreater},        {u"＜", kLess},        {u"＝", kEqual},
    };
    for (const auto& [op, m] : kOperators) {
      size_t p = text.find(op);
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
    size_t p = text.find(marker);
    if (p != TextView::npos && (!found || p < at)) {
      at = p;
      length = marker.size();
      found = true;
    }
  }
  return found;
}

// Half-width comparison operators are read as their full-width forms.
Text fullWidthOperators(TextView text) {
  Text t(text);
  static const std::pair<TextView, TextView> kForms[] = {
      {u">=", u"＞＝"}, {u"<=", u"＜＝"}, {u"<>", u"＜＞"}, {u"!=", u"！＝"},
      {u">", u"＞"},    {u"<", u"＜"},    {u"=", u"＝"},
  };
  for (const auto& [half, full] : kForms) t = replaceAll(t, half, full);
  return t;
}

}  // namespace

void BuildBlockTable(Orv& engine, ProgramUnit& unit) {
  size_t n = unit.lines.size();
  unit.blocks.depth.assign(n, 0);
  unit.blocks.visited.assign(n, false);
  if (n == 0) return;
  BlockScanner scanner{engine, unit};
  scanner.scan(0, n - 1, false, 0);
}

bool PatternMatches(Orv& engine, TextView pattern, TextView text) {
  Text error;
  auto regex = Regex::compile(pattern, {}, error);
  if (!regex) {
    ReportError(engine, 38, MsgIcon::Warning, error);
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
  Text condition = fullWidthOperators(conditionText);
  size_t at = 0, length = 0;
  plan.mode = mode;
  if (findSplit(condition, plan.mode, at, length)) {
    plan.valid = true;
    plan.left = condition.substr(0, at);
    plan.right = trim(TextView(condition).substr(at + length));
    const Text& r = plan.right;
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
    } else if (size_t p = r.find(u" から "); p != Text::npos) {
      plan.mode = kRange;
      plan.rangeFrom = r.substr(0, p);
      plan.rangeTo = r.substr(p + 4);
    } else if (size_t q = r.find(u" または "); q != Text::npos) {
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

}  // namespace

bool EvaluatePlannedCondition(Orv& engine, const ConditionPlan& plan) {
  int mode = plan.mode;
  if (!plan.valid) {
    ReportError(engine, 3, MsgIcon::Warning);
    return false;
  }
  Text l = EvaluatePlan(engine, *plan.leftPlan);
  if (plan.pattern) {
    bool found = false;
    Text value = GetVariable(engine, plan.patternText, {}, &found);
    return PatternMatches(engine, found ? value : plan.patternText, l);
  }
  if (plan.typeTest) return typeTest(engine, mode, l);

  Text r, b, c;
  if (mode == kRange || mode == kEither) {
    b = EvaluatePlan(engine, *plan.fromPlan);
    c = EvaluatePlan(engine, *plan.toPlan);
  } else {
    r = EvaluatePlan(engine, *plan.rightPlan);
  }

  if (mode <= kLessEqual && l != r && isNumberOrEmpty(l) && isNumberOrEmpty(r)) {
    const double x = shownNumber(l), y = shownNumber(r);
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
// whether the current branch runs.
void runBlock(Orv& engine, bool run, long first, int depth) {
  ProgramState& st = engine.state;
  const long unitIndex = st.currentUnit;
  auto lineCount = [&]() {
    return static_cast<long>(st.units[static_cast<size_t>(unitIndex)].lines.size());
  };
  // The block ends before the first line at or after `first` that is shallower.
  auto blockEnd = [&]() {
    const ProgramUnit& unit = st.units[static_cast<size_t>(unitIndex)];
    long n = lineCount();
    for (long i = first; i < n; ++i)
      if (depthOf(unit, i) == depth - 1) return i;
    return n;
  };

  for (long n = first;; ++n) {
    if (st.stop || st.exitProcedure || st.exitBlock) break;
    if (n >= lineCount()) {
      ReportError(engine, 24, MsgIcon::Information);
      return;
    }
    ProgramUnit& unit = st.units[static_cast<size_t>(unitIndex)];
    StatementRecord& line = unit.lines[static_cast<size_t>(n)];
    int d = depthOf(unit, n);
    if (d < depth) continue;
    if (d == depth) {
      const Text& text = line.text;
      if (text == u"もし終わり") break;
      if (text == u"他なら" || text == u"でないなら") {
        if (run) break;
        run = true;
        continue;
      }
      if (startsWith(text, u"他でもし")) {
        if (!run) {
          st.currentLine = n;
          StatementRecord branch = line;
          branch.object = text.substr(4);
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
  long end = blockEnd();
  st.jumpTo(end - 1);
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
  if (!plan.grouped) return EvaluatePlannedCondition(engine, *plan.groups.front());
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
    plan.error = 2;
  } else if (p == Text::npos) {
    plan.error = 7;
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
      plan.error = 2;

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

void RunIf(Orv& engine, StatementRecord& record) {
  if (!record.ifPlan || record.ifPlan->source != record.object)
    record.ifPlan = ifPlan(engine, record.object);
  // Held here, as running the statement may replace the record's plan.
  const std::shared_ptr<const IfPlan> held = record.ifPlan;
  const IfPlan& plan = *held;
  if (plan.error) {
    ReportError(engine, plan.error, MsgIcon::Warning);
    return;
  }
  bool r = evaluatePlannedGroups(engine, plan);
  if (!plan.thenPart.empty() || !plan.elsePart.empty()) {
    ExecuteText(engine, r ? plan.thenPart : plan.elsePart);
    return;
  }

  if (plan.negated) r = !r;
  ProgramState& st = engine.state;
  const ProgramUnit& unit = st.unit();
  long e = st.currentLine;
  int depth = depthOf(unit, e) + 1;
  if (depthOf(unit, e + 1) == depthOf(unit, e)) depth = depthOf(unit, e);
  runBlock(engine, r, e + 1, depth);
}

// ---- 分岐 ----

namespace {

bool caseMatches(Orv& engine, const Text& caseText, const Text& v, bool vIsNumber) {
  Text text = ReplaceSeparators(caseText);
  TextList pieces;
  if (FindCommaOutside(text)) {
    for (const Text& piece : SplitArguments(text))
      pieces.push_back(Unescape(Evaluate(engine, piece)));
  } else {
    pieces.push_back(Evaluate(engine, text));
  }
  for (const Text& piece : pieces) {
    if (vIsNumber) {
      auto a = parseStrictNumber(v), b = parseStrictNumber(piece);
      if (a && b && *a == *b) return true;
    } else if (piece == v) {
      return true;
    }
  }
  return false;
}

}  // namespace

void CommandBranch(StatementRecord& record, ProgramState& st) {
  Orv& engine = *st.engine;
  if (record.target.empty()) {
    ReportError(engine, 40, MsgIcon::Information, u"変数");
    return;
  }
  Text v = Evaluate(engine, record.target);
  bool vIsNumber = IsNumber(v);
  const long unitIndex = st.currentUnit;
  const long start = st.currentLine;
  auto lines = [&]() -> LineTable& { return st.units[static_cast<size_t>(unitIndex)].lines; };

  // Find the matching case.
  long n = start + 1;
  long matched = -1;
  int nesting = 0;
  for (; n < static_cast<long>(lines().size()); ++n) {
    const Text& text = lines()[static_cast<size_t>(n)].text;
    if (text == u"分岐終わり") {
      if (nesting > 0) {
        --nesting;
        continue;
      }
      st.jumpTo(n);
      return;
    }
    if (text == u"終わり") {
      ReportError(engine, 42, MsgIcon::Information);
      st.jumpTo(n);
      return;
    }
    if (text.find(u"について分岐") != Text::npos) {
      ++nesting;
      continue;
    }
    if (nesting > 0) continue;
    if (text == u"他の場合") {
      matched = n;
      break;
    }
    if (endsWith(text, u"の場合") &&
        caseMatches(engine, text.substr(0, text.size() - 3), v, vIsNumber)) {
      matched = n;
      break;
    }
  }
  if (matched < 0) {
    ReportError(engine, 42, MsgIcon::Information);
    st.jumpTo(static_cast<long>(lines().size()) - 1);
    return;
  }

  // Run the case's lines; the next case line starts skipping, so there is no fall-through.
  bool running = true;
  nesting = 0;
  for (n = matched + 1;; ++n) {
    if (n >= static_cast<long>(lines().size())) {
      ReportError(engine, 42, MsgIcon::Information);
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
      ReportError(engine, 42, MsgIcon::Information);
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
