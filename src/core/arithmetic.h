// Arithmetic expressions: compiled once into postfix form, run on a stack of doubles.
#pragma once

#include <memory>
#include <vector>

#include "util/text.h"

namespace orv {

class Orv;
struct ValuePlan;

struct ArithmeticProgram {
  ArithmeticProgram() = default;
  // Not copied: `binaryLeft` and `binaryRight` point into its own `nodes`.
  ArithmeticProgram(const ArithmeticProgram&) = delete;
  ArithmeticProgram& operator=(const ArithmeticProgram&) = delete;

  enum Op : int { kPush = 0, kAdd = 1, kSub, kMul, kDiv, kPow, kMod, kIntDiv, kOperand };
  struct Item {
    Op op = kPush;
    double constant = 0;
    std::shared_ptr<const ValuePlan> operand;  // kOperand: evaluated at run time
  };
  std::vector<Item> items;

  // The same expression as a tree, run without an evaluation stack: built when the postfix
  // form is well formed and shallow enough to run recursively (root -1 otherwise).
  struct Node {
    Op op = kPush;
    double constant = 0;
    const ValuePlan* operand = nullptr;  // kOperand: owned by `items`
    // kOperand naming a plain variable: read straight from its entry when it exists.
    bool plainName = false;
    // kOperand that is a call form: a user function is called without making a value.
    bool callForm = false;
    int left = -1, right = -1;
  };
  std::vector<Node> nodes;
  int root = -1;
  // The tree is one "+", "-" or "×" between two leaves, each a number or a plain name
  // (`binaryLeft`, `binaryRight`): such an expression is run in place where a number is
  // wanted, without the tree's recursion.
  bool simpleBinary = false;
  Op binaryOp = kAdd;
  const Node* binaryLeft = nullptr;
  const Node* binaryRight = nullptr;
};

std::shared_ptr<const ArithmeticProgram> CompileArithmetic(Orv& engine, TextView expression);
// The tree when there is one, else the postfix form.
double RunArithmeticTree(Orv& engine, const ArithmeticProgram& program);
double RunArithmeticPostfix(Orv& engine, const ArithmeticProgram& program);
inline double RunArithmetic(Orv& engine, const ArithmeticProgram& program) {
  return program.root >= 0 ? RunArithmeticTree(engine, program)
                           : RunArithmeticPostfix(engine, program);
}

// Compiles (once, cached) and runs; the result rounded to 15 decimal places.
double EvaluateArithmetic(Orv& engine, TextView expression);

}  // namespace orv
