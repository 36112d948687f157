// Arithmetic: half-width and full-width operators, compiled once into postfix form.
#include "core/arithmetic.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/evaluate.h"
#include "util/japanese.h"
#include "util/numbers.h"

namespace orv {
namespace {

char16_t normaliseOperator(char16_t c) {
  switch (c) {
    case u'＋':
      return u'+';
    case u'－':
      return u'-';
    case u'＊':
    case u'×':
      return u'*';
    case u'／':
    case u'÷':
      return u'/';
    case u'＾':
      return u'^';
    case u'（':
      return u'(';
    case u'）':
      return u')';
    case u'％':
      return u'%';
    case u'￥':
      return u'\\';
    default:
      return c;
  }
}

bool isOperatorChar(char16_t c) {
  return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'^' || c == u'%' || c == u'(' ||
         c == u')' || c == u'\\';
}

int precedence(char16_t op) {
  switch (op) {
    case u'+':
    case u'-':
      return 1;
    case u'^':
      return 3;
    default:
      return 2;
  }
}

ArithmeticProgram::Op opCode(char16_t op) {
  switch (op) {
    case u'+':
      return ArithmeticProgram::kAdd;
    case u'-':
      return ArithmeticProgram::kSub;
    case u'*':
      return ArithmeticProgram::kMul;
    case u'/':
      return ArithmeticProgram::kDiv;
    case u'^':
      return ArithmeticProgram::kPow;
    case u'%':
      return ArithmeticProgram::kMod;
    default:
      return ArithmeticProgram::kIntDiv;
  }
}

// Splits into operand and operator tokens. An operand followed directly by "(" is an
// embedded call: its parenthesised argument stays part of the operand, written with
// full-width parentheses, so 関数(1+2) is one operand. A call that is never closed is
// none: without `calls`, every "(" groups (the operand would otherwise be the whole
// expression again, and be taken apart without end).
TextList tokenise(TextView expression, bool calls = true) {
  Text tokens;
  int callDepth = 0;
  auto endsWithOpenToken = [&tokens]() {
    size_t e = tokens.size();
    while (e > 0 && tokens[e - 1] == u' ') --e;
    return e == 0 || tokens[e - 1] == u'(';
  };
  for (char16_t raw : expression) {
    const char16_t c = normaliseOperator(raw);
    if (callDepth > 0) {
      if (c == u'(') {
        tokens.push_back(u'（');
        ++callDepth;
      } else if (c == u')') {
        tokens.push_back(u'）');
        --callDepth;
      } else {
        tokens.push_back(c);
      }
      continue;
    }
    if (!isOperatorChar(c)) {
      tokens.push_back(c);
      continue;
    }
    if (c == u'-' && endsWithOpenToken()) {
      tokens += u" -1 * ";
      continue;
    }
    if (c == u'(' && calls && !tokens.empty() && tokens.back() != u' ') {
      tokens.push_back(u'（');
      callDepth = 1;
      continue;
    }
    tokens.push_back(u' ');
    tokens.push_back(c);
    tokens.push_back(u' ');
  }
  if (callDepth > 0) return tokenise(expression, false);
  TextList out;
  for (Text& piece : split(tokens, u" "))
    if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

bool isOperatorToken(const Text& t) {
  return t.size() == 1 && isOperatorChar(t[0]);
}

// The evaluation stack: on the machine stack for the usual few entries, so running an
// expression allocates nothing.
class SmallStack {
 public:
  void push_back(double v) {
    if (size_ < kInline) {
      inline_[size_++] = v;
      return;
    }
    if (spill_.size() < size_ - kInline + 1) spill_.resize(size_ - kInline + 1);
    spill_[size_ - kInline] = v;
    ++size_;
  }
  double back() const {
    return size_ <= kInline ? inline_[size_ - 1] : spill_[size_ - 1 - kInline];
  }
  void pop_back() { --size_; }
  bool empty() const { return size_ == 0; }
  double front() const { return inline_[0]; }

 private:
  static constexpr size_t kInline = 32;
  double inline_[kInline];
  std::vector<double> spill_;
  size_t size_ = 0;
};

// The tree of a postfix program whose every operator finds both operands and which leaves
// one value; deeper trees stay postfix, as running them recursively could exhaust the stack.
void buildTree(ArithmeticProgram& program) {
  constexpr size_t kMaxTreeDepth = 48;
  std::vector<std::pair<int, size_t>> stack;  // node and its depth
  for (const auto& item : program.items) {
    ArithmeticProgram::Node node;
    node.op = item.op;
    node.constant = item.constant;
    node.operand = item.operand.get();
    const bool named = node.operand && node.operand->kind == ValuePlan::kName;
    node.plainName = named && !node.operand->callForm;
    node.callForm = named && node.operand->callForm;
    size_t depth = 1;
    if (item.op != ArithmeticProgram::kPush && item.op != ArithmeticProgram::kOperand) {
      if (stack.size() < 2) return;
      node.right = stack.back().first;
      depth = stack.back().second;
      stack.pop_back();
      node.left = stack.back().first;
      depth = std::max(depth, stack.back().second) + 1;
      stack.pop_back();
      if (depth > kMaxTreeDepth) return;
    }
    program.nodes.push_back(node);
    stack.emplace_back(static_cast<int>(program.nodes.size() - 1), depth);
  }
  if (stack.size() != 1) {
    program.nodes.clear();
    return;
  }
  program.root = stack.back().first;
  const ArithmeticProgram::Node& root = program.nodes[static_cast<size_t>(program.root)];
  auto simpleLeaf = [&program](int index) {
    const ArithmeticProgram::Node& leaf = program.nodes[static_cast<size_t>(index)];
    return leaf.op == ArithmeticProgram::kPush ||
           (leaf.op == ArithmeticProgram::kOperand && leaf.plainName);
  };
  if ((root.op == ArithmeticProgram::kAdd || root.op == ArithmeticProgram::kSub ||
       root.op == ArithmeticProgram::kMul) &&
      simpleLeaf(root.left) && simpleLeaf(root.right)) {
    program.simpleBinary = true;
    program.binaryOp = root.op;
    program.binaryLeft = &program.nodes[static_cast<size_t>(root.left)];
    program.binaryRight = &program.nodes[static_cast<size_t>(root.right)];
  }
}

// One step of arithmetic: false when it fails (division by zero, an operand of "%" or "￥"
// outside 32-bit whole numbers, a result that is not finite).
bool applyOperator(ArithmeticProgram::Op op, double l, double r, double& result) {
  switch (op) {
    case ArithmeticProgram::kAdd:
      result = l + r;
      break;
    case ArithmeticProgram::kSub:
      result = l - r;
      break;
    case ArithmeticProgram::kMul:
      result = l * r;
      break;
    case ArithmeticProgram::kDiv:
      if (r == 0) return false;
      result = l / r;
      break;
    case ArithmeticProgram::kPow:
      result = std::pow(l, r);
      break;
    case ArithmeticProgram::kMod:
    case ArithmeticProgram::kIntDiv: {
      auto li = toInt32(l), ri = toInt32(r);
      if (!li || !ri || *ri == 0) return false;
      long long a = *li, b = *ri;
      result =
          op == ArithmeticProgram::kMod ? static_cast<double>(a % b) : static_cast<double>(a / b);
      break;
    }
    default:
      return false;
  }
  return std::isfinite(result);
}

// An operand's number: 0 when its value is not one.
inline double operandValue(Orv& engine, const ArithmeticProgram::Node& node) {
  double v = 0;
  // The variable a plain name finds is read as EvaluatePlanNumber would, without the call.
  if (node.plainName && SimpleLeafValue(engine, node, v)) return v;
  if (node.callForm) {
    bool isNumber = false;
    if (CallUserFunctionForNumber(engine, *node.operand, v, isNumber)) return isNumber ? v : 0;
  }
  if (!EvaluatePlanNumber(engine, *node.operand, v)) v = 0;
  return v;
}

double runNode(Orv& engine, const ArithmeticProgram& program, int index);

// A node's value: leaves are read in place, operators run recursively.
inline double nodeValue(Orv& engine, const ArithmeticProgram& program, int index) {
  const ArithmeticProgram::Node& node = program.nodes[static_cast<size_t>(index)];
  if (node.op == ArithmeticProgram::kPush) return node.constant;
  if (node.op == ArithmeticProgram::kOperand) return operandValue(engine, node);
  return runNode(engine, program, index);
}

double runNode(Orv& engine, const ArithmeticProgram& program, int index) {
  const ArithmeticProgram::Node& node = program.nodes[static_cast<size_t>(index)];
  switch (node.op) {
    case ArithmeticProgram::kPush:
      return node.constant;
    case ArithmeticProgram::kOperand:
      return operandValue(engine, node);
    default: {
      // Left before right, as written; a step that fails leaves its left operand.
      const double l = nodeValue(engine, program, node.left);
      const double r = nodeValue(engine, program, node.right);
      switch (node.op) {  // the common steps need none of applyOperator's checks
        case ArithmeticProgram::kAdd:
          if (const double sum = l + r; std::isfinite(sum)) return sum;
          return l;
        case ArithmeticProgram::kSub:
          if (const double difference = l - r; std::isfinite(difference)) return difference;
          return l;
        default:
          break;
      }
      double result = 0;
      return applyOperator(node.op, l, r, result) ? result : l;
    }
  }
}

}  // namespace

std::shared_ptr<const ArithmeticProgram> CompileArithmetic(Orv& engine, TextView expression) {
  TextList tokens = tokenise(expression);
  // Shunting-yard; every operator is left-associative, "^" too (2^3^2 = 64).
  TextList output;
  Text stack;
  for (Text& tok : tokens) {
    if (!isOperatorToken(tok)) {
      output.push_back(std::move(tok));
      continue;
    }
    char16_t op = tok[0];
    if (op == u'(') {
      stack.push_back(op);
    } else if (op == u')') {
      while (!stack.empty() && stack.back() != u'(') {
        output.emplace_back(1, stack.back());
        stack.pop_back();
      }
      if (!stack.empty()) stack.pop_back();
    } else {
      while (!stack.empty() && stack.back() != u'(' && precedence(stack.back()) >= precedence(op)) {
        output.emplace_back(1, stack.back());
        stack.pop_back();
      }
      stack.push_back(op);
    }
  }
  while (!stack.empty()) {
    if (stack.back() != u'(') output.emplace_back(1, stack.back());
    stack.pop_back();
  }

  auto program = std::make_shared<ArithmeticProgram>();
  program->items.reserve(output.size());
  for (const Text& tok : output) {
    ArithmeticProgram::Item item;
    if (isOperatorToken(tok)) {
      item.op = opCode(tok[0]);
    } else if (auto n = parseStrictNumber(asciiWidthFold(tok))) {
      item.op = ArithmeticProgram::kPush;
      item.constant = *n;
    } else {
      item.op = ArithmeticProgram::kOperand;
      item.operand = engine.plans->get(tok);
    }
    program->items.push_back(std::move(item));
  }
  buildTree(*program);
  return program;
}

double RunArithmeticTree(Orv& engine, const ArithmeticProgram& program) {
  return runNode(engine, program, program.root);
}

double RunArithmeticPostfix(Orv& engine, const ArithmeticProgram& program) {
  SmallStack stack;
  for (const auto& item : program.items) {
    switch (item.op) {
      case ArithmeticProgram::kPush:
        stack.push_back(item.constant);
        continue;
      case ArithmeticProgram::kOperand: {
        double v = 0;
        if (!EvaluatePlanNumber(engine, *item.operand, v)) v = 0;
        stack.push_back(v);
        continue;
      }
      default:
        break;
    }
    // A missing operand counts as 0; a step that fails leaves its left operand.
    double r = 0, l = 0;
    bool haveLeft = false;
    if (!stack.empty()) {
      r = stack.back();
      stack.pop_back();
    }
    if (!stack.empty()) {
      l = stack.back();
      stack.pop_back();
      haveLeft = true;
    }
    double result = l;
    const bool ok = haveLeft && applyOperator(item.op, l, r, result);
    stack.push_back(ok ? result : l);
  }
  if (stack.empty()) return 0;
  return stack.front();
}

double EvaluateArithmetic(Orv& engine, TextView expression) {
  double v = RunArithmetic(engine, *engine.plans->arithmetic(expression));
  double rounded = roundToPlaces(v, 15);
  return std::isfinite(rounded) ? rounded : 0;
}

}  // namespace orv
