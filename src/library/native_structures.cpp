// Structure dictionaries as blocks of memory, and back.
#include "library/native_structures.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/encoding.h"
#include "util/numbers.h"
#include "util/serialize.h"

namespace orv {
namespace {

// A block larger than this is a mistake in the dictionary, not a structure.
constexpr double kMaxBlockSize = 64.0 * 1024 * 1024;
// Nesting deeper than this cannot be a real structure; it would only exhaust the stack.
constexpr int kMaxDepth = 32;

bool isLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The first character of a field's name tells its layout; both widths are accepted, as
// names are width-blind everywhere else in the language.
char16_t marker(TextView name) {
  if (name.empty()) return 0;
  char16_t c = name[0];
  if (c >= u'！' && c <= u'～') c = static_cast<char16_t>(c - u'！' + u'!');
  return c;
}

double wholeOf(double value) {
  return std::nearbyint(value);  // half to even, as the language's whole numbers round
}

}  // namespace

StructureBlock::~StructureBlock() = default;

std::unique_ptr<StructureBlock> StructureBlock::Build(TextView dictionary,
                                                      StructureProblem& problem) {
  problem = StructureProblem{};
  return build(dictionary, problem, 0);
}

std::unique_ptr<StructureBlock> StructureBlock::build(TextView dictionary,
                                                      StructureProblem& problem, int depth) {
  if (depth > kMaxDepth) {
    problem.kind = StructureProblem::kTooDeep;
    return nullptr;
  }
  double total = wholeOf(ToNumber(DictGet(dictionary, u"__Total")));
  if (total <= 0) {
    problem.kind = StructureProblem::kNotStructure;
    return nullptr;
  }
  if (total > kMaxBlockSize) {
    problem.kind = StructureProblem::kTooLarge;
    problem.field = u"__Total";
    return nullptr;
  }

  std::unique_ptr<StructureBlock> block(new StructureBlock);
  block->dictionary_ = Text(dictionary);
  block->bytes_.assign(static_cast<size_t>(total), 0);

  Text keysText = DictGet(dictionary, u"__Keys");
  TextList keys = keysText.empty() ? TextList{} : split(keysText, u",");
  TextList sizes = split(DictGet(dictionary, u"__Size"), u",");
  TextList types = split(DictGet(dictionary, u"__Type"), u",");
  size_t offset = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    Field field;
    field.name = keys[i];
    double size = i < sizes.size() ? wholeOf(ToNumber(sizes[i])) : 0;
    field.size = size > 0 ? static_cast<size_t>(std::min(size, kMaxBlockSize)) : 0;
    field.offset = offset;
    if (field.size > block->bytes_.size() - offset) {
      problem.kind = StructureProblem::kOutsideBlock;
      problem.field = field.name;
      return nullptr;
    }
    offset += field.size;
    Text type = i < types.size() ? types[i] : Text();
    switch (marker(field.name)) {
      case u'@':
        field.kind = FieldKind::Pointer;
        break;
      case u'$':
        field.kind = FieldKind::Text;
        break;
      case u'#':
        field.kind = FieldKind::Bytes;
        break;
      case u'!':
        field.kind = FieldKind::Single;
        break;
      case u'%':
        field.kind = FieldKind::Double;
        break;
      default:
        // A field declared "double" or "single" holds that number even without a mark.
        field.kind = type == u"Double"   ? FieldKind::Double
                     : type == u"Single" ? FieldKind::Single
                                         : FieldKind::Whole;
        break;
    }
    if (!block->writeField(field, DictGet(dictionary, field.name), problem, depth)) {
      if (problem.field.empty()) problem.field = field.name;
      return nullptr;
    }
    block->fields_.push_back(std::move(field));
  }
  return block;
}

bool StructureBlock::writeField(Field& field, TextView value, StructureProblem& problem,
                                int depth) {
  unsigned char* at = bytes_.data() + field.offset;
  const size_t n = field.size;
  switch (field.kind) {
    case FieldKind::Whole: {
      if (n == 0) return true;
      double v = wholeOf(ToNumber(value));
      // A field takes its signed range and, for flags and handles, its unsigned one.
      const int bits = static_cast<int>(8 * std::min<size_t>(n, 8));
      double low = -std::ldexp(1.0, bits - 1);
      double high = bits == 64 ? std::ldexp(1.0, 63) : std::ldexp(1.0, bits);
      if (!(v >= low && v < high)) {
        problem.kind = StructureProblem::kTooLarge;
        return false;
      }
      const int64_t whole = static_cast<int64_t>(v);
      for (size_t i = 0; i < n; ++i)
        at[i] = i < 8 ? static_cast<unsigned char>(static_cast<uint64_t>(whole) >> (8 * i))
                      : (whole < 0 ? 0xFF : 0);
      return true;
    }
    case FieldKind::Text: {
      if (n == 0) return true;
      // The text ends with a NUL inside the field; a double-byte character that does not
      // fit whole is left out rather than cut in half.
      Bytes bytes = toCp932(value);
      size_t used = 0;
      while (used < bytes.size()) {
        size_t width = isLeadByte(static_cast<unsigned char>(bytes[used])) ? 2 : 1;
        if (used + width > n - 1) break;
        used += width;
      }
      std::memcpy(at, bytes.data(), used);
      return true;
    }
    case FieldKind::Bytes: {
      std::string bytes = ListToBytes(value);
      std::memcpy(at, bytes.data(), std::min(bytes.size(), n));
      return true;
    }
    case FieldKind::Single: {
      if (n < sizeof(float)) {
        problem.kind = StructureProblem::kFieldTooSmall;
        return false;
      }
      float f = static_cast<float>(ToNumber(value));
      std::memcpy(at, &f, sizeof f);
      return true;
    }
    case FieldKind::Double: {
      if (n < sizeof(double)) {
        problem.kind = StructureProblem::kFieldTooSmall;
        return false;
      }
      double d = ToNumber(value);
      std::memcpy(at, &d, sizeof d);
      return true;
    }
    case FieldKind::Pointer: {
      // A pointer of this machine must fit whole: a cut pointer would send the routine
      // to memory that is not the structure.
      if (n < sizeof(void*)) {
        problem.kind = StructureProblem::kFieldTooSmall;
        return false;
      }
      if (value.empty()) return true;  // no nested structure: a null pointer
      field.nested = build(value, problem, depth + 1);
      if (!field.nested) return false;
      void* p = field.nested->data();
      std::memcpy(at, &p, sizeof p);
      return true;
    }
  }
  return true;
}

Text StructureBlock::readField(const Field& field) const {
  const unsigned char* at = bytes_.data() + field.offset;
  const size_t n = field.size;
  switch (field.kind) {
    case FieldKind::Whole: {
      if (n == 0) return u"0";
      size_t width = std::min<size_t>(n, 8);
      uint64_t bits = 0;
      for (size_t i = 0; i < width; ++i) bits |= static_cast<uint64_t>(at[i]) << (8 * i);
      if (width < 8 && (bits >> (8 * width - 1)) & 1) bits |= ~uint64_t{0} << (8 * width);
      return intText(static_cast<int64_t>(bits));
    }
    case FieldKind::Text: {
      // NULs become blanks and trailing blanks go, so a field reads as the text it holds.
      std::string bytes(reinterpret_cast<const char*>(at), n);
      for (char& c : bytes)
        if (c == '\0') c = ' ';
      while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
      return fromCp932(bytes);
    }
    case FieldKind::Bytes:
      return BytesToList(std::string_view(reinterpret_cast<const char*>(at), n));
    case FieldKind::Single: {
      float f;
      std::memcpy(&f, at, sizeof f);
      // Shown with the digits a single-precision number holds (1.1, not 1.10000002384186).
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(f));
      return formatNumber(std::strtod(buf, nullptr));
    }
    case FieldKind::Double: {
      double d;
      std::memcpy(&d, at, sizeof d);
      return formatNumber(d);
    }
    case FieldKind::Pointer:
      return field.nested ? field.nested->ReadBack() : DictGet(dictionary_, field.name);
  }
  return Text();
}

Text StructureBlock::ReadBack() const {
  Text text = dictionary_;
  for (const Field& field : fields_) text = DictSet(text, field.name, readField(field));
  return text;
}

}  // namespace orv
