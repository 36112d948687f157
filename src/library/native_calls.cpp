// Calls of routines in shared libraries, on dlopen and libffi.
#include "library/native_calls.h"

#include <dlfcn.h>
#include <ffi.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/restrictions.h"
#include "core/variables.h"
#include "library/native_structures.h"
#include "util/brackets.h"
#include "util/encoding.h"
#include "util/japanese.h"
#include "util/lazy_library.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/serialize.h"

namespace orv {
namespace {

LazyLibrary& ffiLibrary() {
  static LazyLibrary library("libffi", {"libffi.so.8"});
  return library;
}
// Functions and the type descriptions (data) of libffi, looked up once each.
#define FFI_LAZY(name) ORV_LAZY(ffiLibrary(), name)

// Closes the library when the call is over, however it ends.
struct LibraryHandle {
  void* handle = nullptr;
  ~LibraryHandle() {
    if (handle) ::dlclose(handle);
  }
};

void* openLibrary(Orv& engine, TextView name) {
  for (const std::string& candidate : LibraryCandidates(name, ScriptFolder(engine))) {
    // A candidate with a folder names a file: try it only when it is there, so that the
    // error kept is the one of the file that exists but cannot be loaded.
    if (candidate.find('/') != std::string::npos && ::access(candidate.c_str(), F_OK) != 0)
      continue;
    if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    if (const char* why = ::dlerror()) engine.platformError = fromUtf8(why);
  }
  return nullptr;
}

// How one variable is handed to the routine.
struct NativeArgument {
  enum Kind { kNumber, kNumberPointer, kStructure, kByteArray, kText };
  Kind kind = kNumber;
  Text variable;       // the name of the variable that receives the result
  int32_t number = 0;  // kNumber, and the cell kNumberPointer points to
  std::string buffer;  // kByteArray and kText (the text ends with a NUL)
  std::string passed;  // kText: the bytes handed over, to tell whether the routine wrote
  size_t length = 0;   // kByteArray: the number of bytes
  std::unique_ptr<StructureBlock> structure;
  void* pointer = nullptr;  // what a pointer argument holds
};

bool isMarker(char16_t c, char16_t ascii) {
  return c == ascii || c == static_cast<char16_t>(ascii - u'!' + u'！');
}

// A number as the 32-bit whole number a routine receives: the signed range, and the
// unsigned one for flags and handles written as large positive numbers.
bool toNative32(double value, int32_t& out) {
  double v = std::nearbyint(value);
  if (!(v >= -2147483648.0 && v <= 4294967295.0)) return false;
  out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
  return true;
}

void reportStructureProblem(Orv& engine, const StructureProblem& problem) {
  switch (problem.kind) {
    case StructureProblem::kNotStructure:
      ReportMessage(engine, ErrorText::DictionaryNotAStructure, MsgIcon::Information);
      break;
    case StructureProblem::kTooLarge:
      ReportError(engine, ErrorCode::NumberTooLarge, MsgIcon::Warning);
      break;
    default:
      ReportError(engine, ErrorCode::NotSpecifiedCorrectly, MsgIcon::Warning,
                  ErrorDetailText(ErrorDetail::StructureField, problem.field));
      break;
  }
}

// Prepares one argument from the variable `written`; false (reported) when it cannot be.
bool prepareArgument(Orv& engine, const Text& written, NativeArgument& arg) {
  const char16_t first = written.empty() ? 0 : written[0];
  const bool numberPointer = isMarker(first, u'*');
  const bool structure = isMarker(first, u'@');
  const bool byteArray = isMarker(first, u'#');

  // The mark may belong to the variable's name or stand before the name of a plain
  // variable (*数 passes 数 by pointer).
  Variable* variable = findVariable(engine, foldKey(written));
  arg.variable = written;
  if (!variable && (numberPointer || structure || byteArray) && written.size() > 1) {
    arg.variable = written.substr(1);
    variable = findVariable(engine, foldKey(arg.variable));
  }
  if (!variable) {
    ReportError(engine, ErrorCode::MissingCommandArguments, MsgIcon::Warning);
    return false;
  }
  const Text value = variable->Value();

  if (numberPointer) {
    arg.kind = NativeArgument::kNumberPointer;
    if (!toNative32(ToNumber(value), arg.number)) {
      ReportError(engine, ErrorCode::NumberTooLarge, MsgIcon::Warning);
      return false;
    }
  } else if (structure) {
    arg.kind = NativeArgument::kStructure;
    StructureProblem problem;
    arg.structure = StructureBlock::Build(value, problem);
    if (!arg.structure) {
      reportStructureProblem(engine, problem);
      return false;
    }
  } else if (byteArray) {
    arg.kind = NativeArgument::kByteArray;
    arg.buffer = ListToBytes(value);
    arg.length = arg.buffer.size();
    arg.buffer.push_back('\0');  // an empty array still points at memory of its own
  } else if (auto number = parseStrictNumber(value)) {
    arg.kind = NativeArgument::kNumber;
    if (!toNative32(*number, arg.number)) {
      ReportError(engine, ErrorCode::NumberTooLarge, MsgIcon::Warning);
      return false;
    }
  } else {
    arg.kind = NativeArgument::kText;
    arg.passed = toCp932(StripPair(value, u"「", u"」"));
    arg.buffer = arg.passed;
    arg.buffer.push_back('\0');
  }
  return true;
}

// What the routine left for the variable; false when the variable keeps its value.
bool resultOf(const NativeArgument& arg, Text& out) {
  switch (arg.kind) {
    case NativeArgument::kNumber:
      return false;
    case NativeArgument::kNumberPointer:
      out = intText(arg.number);
      return true;
    case NativeArgument::kStructure:
      out = arg.structure->ReadBack();
      return true;
    case NativeArgument::kByteArray:
      out = BytesToList(std::string_view(arg.buffer).substr(0, arg.length));
      return true;
    case NativeArgument::kText: {
      // Up to the first NUL, and never past the buffer, even if the routine wrote over
      // the one that ended it.
      std::string_view left = std::string_view(arg.buffer).substr(0, arg.buffer.find('\0'));
      // A text the routine did not touch stays as it was, brackets and all.
      if (left == arg.passed) return false;
      out = fromCp932(left);
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> LibraryCandidates(TextView name, const std::string& scriptFolder) {
  std::string path = toSystemPath(trim(name));
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);

  std::vector<std::string> files;
  std::string extension = toUtf8(Extension(fromUtf8(file)));
  if (extension == "dll") {
    std::string stem = file.substr(0, file.size() - 4);
    files = {"lib" + stem + ".so", stem + ".so"};
  } else if (extension.empty()) {
    files = {file, "lib" + file + ".so", file + ".so"};
  } else {
    files = {file};
  }

  std::vector<std::string> candidates;
  if (!folder.empty()) {
    if (folder[0] != '/') folder = scriptFolder + "/" + folder;
    for (const std::string& f : files) candidates.push_back(folder + f);
    return candidates;
  }
  if (!scriptFolder.empty())
    for (const std::string& f : files) candidates.push_back(scriptFolder + "/" + f);
  for (const std::string& f : files) candidates.push_back(f);
  return candidates;
}

std::string ScriptFolder(const Orv& engine) {
  // A run enters its script's folder, so a script named without an absolute path lies
  // in the current folder.
  std::string path = toSystemPath(engine.mainFilePath);
  if (!path.empty() && path[0] == '/') return path.substr(0, path.rfind('/'));
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer)) return buffer;
  return std::string();
}

void CallNativeRoutine(Orv& engine, TextView specification, TextView argumentList) {
  // A native routine can do whatever the process can (run a shell command, delete the
  // user's settings), so a call is a system operation under the restrictions, and one
  // of the operations the restriction switch turns off.
  if (RestrictedSwitchOn(engine) || !Allowed(engine, kSystemOperations)) return;
  if (!ffiLibrary().load()) {
    engine.platformError = fromUtf8(ffiLibrary().error());
    ReportError(engine, ErrorCode::NativeCallFailed, MsgIcon::Information);
    engine.TheAnswer = Text(u"0");  // a failed call gives 0
    return;
  }
  size_t no = specification.find(u'の');
  if (no == TextView::npos) {
    ReportError(engine, ErrorCode::MissingCommandArguments, MsgIcon::Warning);
    return;
  }
  const Text libraryName = trim(specification.substr(0, no));
  const Text routineName = trim(specification.substr(no + 1));

  LibraryHandle library;
  library.handle = openLibrary(engine, libraryName);
  if (!library.handle) {
    ReportError(engine, ErrorCode::NativeLibraryNotFound, MsgIcon::Warning, libraryName);
    return;
  }
  ::dlerror();
  void* routine = ::dlsym(library.handle, toUtf8(routineName).c_str());
  if (!routine) {
    if (const char* why = ::dlerror()) engine.platformError = fromUtf8(why);
    ReportError(engine, ErrorCode::NativeRoutineNotFound, MsgIcon::Warning, routineName);
    return;
  }

  TextList names;
  if (!trimView(argumentList).empty())
    for (const Text& piece : SplitArguments(argumentList)) names.push_back(trim(piece));
  std::vector<NativeArgument> args(names.size());
  for (size_t i = 0; i < names.size(); ++i)
    if (!prepareArgument(engine, names[i], args[i])) return;

  // The argument list is complete: the addresses handed over stay put from here on.
  std::vector<ffi_type*> types;
  std::vector<void*> values;
  for (NativeArgument& arg : args) {
    switch (arg.kind) {
      case NativeArgument::kNumber:
        types.push_back(FFI_LAZY(ffi_type_sint32));
        values.push_back(&arg.number);
        continue;
      case NativeArgument::kNumberPointer:
        arg.pointer = &arg.number;
        break;
      case NativeArgument::kStructure:
        arg.pointer = arg.structure->data();
        break;
      case NativeArgument::kByteArray:
      case NativeArgument::kText:
        arg.pointer = arg.buffer.data();
        break;
    }
    types.push_back(FFI_LAZY(ffi_type_pointer));
    values.push_back(&arg.pointer);
  }

  ffi_cif cif;
  if (FFI_LAZY(ffi_prep_cif)(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()),
                             FFI_LAZY(ffi_type_sint32), types.data()) != FFI_OK) {
    ReportError(engine, ErrorCode::NativeCallFailed, MsgIcon::Information);
    engine.TheAnswer = Text(u"0");  // a failed call gives 0
    return;
  }
  ffi_arg result = 0;
  FFI_LAZY(ffi_call)(&cif, FFI_FN(routine), &result, values.data());

  for (size_t i = args.size(); i-- > 0;) {
    Text value;
    if (resultOf(args[i], value)) SetVariable(engine, args[i].variable, std::move(value));
  }
  engine.TheAnswer = intText(static_cast<int32_t>(result));
}

}  // namespace orv
