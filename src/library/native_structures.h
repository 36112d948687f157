// Structure dictionaries (made by "辞書初期化") laid out as blocks of memory for native
// routines, and read back into their dictionaries after the call. The fields lie in
// order with no gaps, each exactly as large as its declared size; nothing is ever
// written outside a field or outside the block.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "util/text.h"

namespace orv {

// Why a dictionary could not be laid out.
struct StructureProblem {
  enum Kind {
    kNone,
    kNotStructure,   // no "__Total": the dictionary was not made by "辞書初期化"
    kFieldTooSmall,  // a pointer or floating-point field smaller than its value
    kOutsideBlock,   // the fields add up to more than "__Total"
    kTooLarge,       // a number that its field cannot hold, or an absurd block size
    kTooDeep,        // structures nested beyond any sensible depth
  };
  Kind kind = kNone;
  Text field;  // the field concerned, when there is one
};

class StructureBlock {
 public:
  // Lays out the structure dictionary `dictionary`; nullptr with `problem` set when it
  // cannot be laid out.
  static std::unique_ptr<StructureBlock> Build(TextView dictionary, StructureProblem& problem);

  StructureBlock(const StructureBlock&) = delete;
  StructureBlock& operator=(const StructureBlock&) = delete;
  ~StructureBlock();

  void* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

  // The dictionary it was built from with every field read back from the block; a nested
  // structure is read from the block this one built for it.
  Text ReadBack() const;

 private:
  enum class FieldKind { Whole, Text, Bytes, Single, Double, Pointer };
  struct Field {
    Text name;
    FieldKind kind = FieldKind::Whole;
    size_t offset = 0;
    size_t size = 0;
    std::unique_ptr<StructureBlock> nested;  // the block a pointer field points to
  };

  StructureBlock() = default;
  static std::unique_ptr<StructureBlock> build(TextView dictionary, StructureProblem& problem,
                                               int depth);
  bool writeField(Field& field, TextView value, StructureProblem& problem, int depth);
  Text readField(const Field& field) const;

  Text dictionary_;
  std::vector<unsigned char> bytes_;
  std::vector<Field> fields_;
};

}  // namespace orv
