// Reading a file into a value and writing a value into a file: "開け" (function),
// "ＥＵＣで開け", "ＪＩＳで開け", "保存" and "追加保存". Every write replaces the file
// through a temporary file, so a failure never leaves half a file behind; an append at
// the end adds to the file under a lock, so appends of several processes all arrive.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/object_access.h"
#include "core/restrictions.h"
#include "core/statement.h"
#include "library/arguments.h"
#include "library/encodings.h"
#include "library/file_family.h"
#include "library/files_internal.h"
#include "library/media_settings.h"
#include "ui/pictures.h"
#include "util/brackets.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/serialize.h"
#include "util/text_files.h"

namespace orv {

namespace {

// Reads a whole file; on failure `error` gets errno.
std::optional<Bytes> readWholeFile(const std::string& path, int& error) {
  error = 0;
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path.empty() ? ENOENT : errno;
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return std::nullopt;
  }
  Bytes bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// A lone LF becomes CR LF, as the language's line break is CR LF.
Text withCrLf(TextView text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out.push_back(u'\r');
    out.push_back(text[i]);
  }
  return out;
}

// UTF-8 bytes of a file: the byte-order mark is dropped, line ends become CR LF.
Text decodeUtf8File(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return withCrLf(DecodeUtf8(bytes));
}

// The byte array of "バイナリ" as bytes; nullopt when a cell is no whole number 0 to 255.
std::optional<Bytes> byteArrayBytes(TextView value) {
  Bytes bytes;
  if (trim(value).empty()) return bytes;
  for (const Text& cell : split(ReplaceSeparators(value), u",")) {
    const auto n = parseStrictNumber(trim(cell));
    if (!n || *n < 0 || *n > 255 || *n != static_cast<double>(static_cast<int>(*n)))
      return std::nullopt;
    bytes.push_back(static_cast<char>(static_cast<int>(*n)));
  }
  return bytes;
}

void reportBadByteArray(Orv& engine) {
  ReportMessage(engine, ErrorText::InvalidByteArray, MsgIcon::Information);
}

// Writes the bytes in place of the file, reporting a failure.
bool replaceFile(Orv& engine, TextView path, const Bytes& bytes) {
  if (WriteFileReplacing(toSystemPathIgnoringCase(path), bytes)) return true;
  ReportWriteFailure(engine, path, errno);
  return false;
}

// Adds to the end of a file what `addition` makes of its bytes, reporting a failure.
void appendToFile(Orv& engine, TextView path,
                  const std::function<Bytes(std::string_view existing)>& addition) {
  if (!AppendToFile(toSystemPathIgnoringCase(path), addition))
    ReportWriteFailure(engine, path, errno);
}

}  // namespace

Text ReadFileAs(Orv& engine, TextView path, TextView kind) {
  const std::string systemPath = toSystemPathIgnoringCase(path);
  int error = 0;
  auto bytes = readWholeFile(systemPath, error);
  if (!bytes) {
    ReportReadFailure(engine, path, error);
    return Text();
  }
  const Text key = FileKindKey(kind);
  if (key == u"ＥＵＣ") return DecodeEucJp(*bytes);
  if (key == u"ＪＩＳ") return DecodeIso2022Jp(*bytes);
  if (key == u"ＵＴＦ８") return decodeUtf8File(*bytes);
  if (key == u"バイナリ") return BytesToList(*bytes);
  Text text = decodeTextFile(*bytes);
  if (IsCsvPath(path)) return CsvToArrayText(text);
  return text;
}

void FunctionOpenFile(Orv& engine, Text& result, const Text& args) {
  const TextList raw = RawArguments(args);
  const Text path = Evaluate(engine, ArgText(raw, 0));
  const Text kind = raw.size() > 1 ? Evaluate(engine, raw[1]) : Text();
  result = ReadFileAs(engine, path, kind);
}

void FunctionOpenEuc(Orv& engine, Text& result, const Text& args) {
  result = ReadFileAs(engine, Evaluate(engine, args), u"ＥＵＣ");
}

void FunctionOpenJis(Orv& engine, Text& result, const Text& args) {
  result = ReadFileAs(engine, Evaluate(engine, args), u"ＪＩＳ");
}

namespace {

// "ピクチャー1を「a.png」へ保存": the object's picture in the format of the extension. A JPEG
// quality of 0 stands for 50, and stays 50 from then on.
void savePicture(Orv& engine, StatementRecord& record) {
  Pictures* pictures = engine.ui.objects().pictures();
  if (!pictures) {
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error,
                engine.ui.objects().unavailableReason(), record.object);
    return;
  }
  const ObjectId object = ResolveObject(engine, trim(record.object), true);
  const Text path = Evaluate(engine, record.target);
  MediaSettings& settings = mediaSettings(engine);
  const Text extension = Extension(path);
  if (extension == u"jpg" || extension == u"jpeg") {
    if (settings.jpegQuality == 0) settings.jpegQuality = 50;
    if (settings.jpegQuality < 1 || settings.jpegQuality > 100) {
      ReportError(engine, ErrorCode::CannotSaveFile, MsgIcon::Error, path);
      return;
    }
  }
  pictures->savePicture(object, path, settings.jpegQuality, settings.jpegProgressive);
}

}  // namespace

// "保存": value (を), path (へ), kind (で).
void CommandSave(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (RestrictedSwitchOn(engine) || !Allowed(engine, kFileWrites)) return;
  const Text kindRaw = BindExtra(record, {u"で"})[0];
  if (record.target.empty()) {
    MissingArgument(engine);
    return;
  }
  if (!record.object.empty() && ObjectExists(engine, record.object)) {
    savePicture(engine, record);
    return;
  }
  Text value = Evaluate(engine, record.object);
  const Text path = Evaluate(engine, record.target);
  const Text kind = kindRaw.empty() ? Text() : FileKindKey(Evaluate(engine, kindRaw));
  if (IsCsvPath(path)) value = ArrayTextToCsv(value);

  Bytes bytes;
  if (kind.empty()) {
    bytes = EncodeNewTextFile(value);
  } else if (kind == u"ＥＵＣ") {
    bytes = EncodeEucJp(value);
  } else if (kind == u"ＪＩＳ") {
    bytes = EncodeIso2022Jp(value);
  } else if (kind == u"ＵＴＦ８") {
    bytes = EncodeUtf8(value);
  } else if (kind == u"バイナリ") {
    auto array = byteArrayBytes(value);
    if (!array) {
      reportBadByteArray(engine);
      return;
    }
    bytes = std::move(*array);
  } else {
    // A kind that is none of the known ones writes nothing: say so rather than stay
    // silent, so a mistyped kind does not pass for a saved file.
    ReportError(engine, ErrorCode::CannotSaveFile, MsgIcon::Error,
                ErrorDetailText(ErrorDetail::UnknownFileKind, kind));
    return;
  }
  replaceFile(engine, path, bytes);
}

namespace {

// "path の N 行目" in the へ-argument: the raw path and line texts, or false.
bool splitLineTarget(TextView target, Text& pathRaw, Text& lineRaw) {
  const Text t = trim(target);
  if (!endsWith(t, u"行目")) return false;
  const size_t at = FindLastOutside(t, u"の");
  if (at == 0) return false;
  pathRaw = trim(TextView(t).substr(0, at - 1));
  lineRaw = trim(TextView(t).substr(at, t.size() - at - 2));
  return !pathRaw.empty();
}

// Adds `value` after line `n` (1-based) of the text: the algorithm of "追加保存" with a
// line number.
Text insertAfterLine(TextView fileText, TextView value, long n, TextView separator) {
  TextList lines = fileText.empty() ? TextList() : split(fileText, kCrLf);
  Text out;
  if (lines.empty()) {
    out = Text(value) + Text(separator);
  } else {
    if (static_cast<size_t>(n) > lines.size())
      lines.emplace_back(value);
    else
      lines[static_cast<size_t>(n) - 1] += Text(separator) + Text(value);
    out = join(lines, kCrLf);
  }
  if (endsWith(out, kCrLf)) out.resize(out.size() - 2);
  return out;
}

// The converters of an explicit text kind, so that an append to an EUC-JP, JIS or UTF-8
// file stays in that encoding.
struct TextCodec {
  Text (*decode)(std::string_view);
  Bytes (*encode)(TextView);
};

std::optional<TextCodec> codecOfKind(TextView kind) {
  if (kind == u"ＥＵＣ") return TextCodec{DecodeEucJp, EncodeEucJp};
  if (kind == u"ＪＩＳ") return TextCodec{DecodeIso2022Jp, EncodeIso2022Jp};
  if (kind == u"ＵＴＦ８") return TextCodec{decodeUtf8File, EncodeUtf8};
  return std::nullopt;
}

// Text to add to a file of an explicit kind: LF line ends when the file has only those.
Bytes encodeInKind(const TextCodec& codec, TextView text, std::string_view existing) {
  const bool lfOnly = existing.find('\n') != std::string_view::npos &&
                      existing.find("\r\n") == std::string_view::npos;
  return codec.encode(lfOnly ? replaceAll(text, kCrLf, u"\n") : Text(text));
}

}  // namespace

// "追加保存": value (を), path or "path の N 行目" (へ), kind (で).
void CommandAppendSave(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (!Allowed(engine, kFileWrites)) return;
  const Text kindRaw = BindExtra(record, {u"で"})[0];
  if (record.target.empty()) {
    MissingArgument(engine);
    return;
  }
  Text value = Evaluate(engine, record.object);
  Text pathRaw, lineRaw;
  const bool withLine = splitLineTarget(record.target, pathRaw, lineRaw);
  const Text path = Evaluate(engine, withLine ? pathRaw : record.target);
  const Text kind = kindRaw.empty() ? Text() : FileKindKey(Evaluate(engine, kindRaw));
  const bool noBreak = kind == u"改行しない";
  const std::optional<TextCodec> codec = codecOfKind(kind);
  if (IsCsvPath(path)) value = Unescape(value);

  if (withLine) {
    const double line = ToNumber(Evaluate(engine, lineRaw));
    if (line < 1 || line > 2147483647.0) {
      ReportError(engine, ErrorCode::NoSuchRow, MsgIcon::Warning, formatNumber(line));
      return;
    }
    // The whole text is written again, with the file locked from the read to the end of
    // the write so that no append or insert of another process falls in between; a
    // missing file is made and locked first, so two inserts into a new file both arrive.
    ReplacingFile file(toSystemPathIgnoringCase(path), true);
    if (file.fd() < 0) {
      ReportWriteFailure(engine, path, file.error());
      return;
    }
    int error = 0;
    Bytes existing;
    if (auto read = readWholeFile(file.target(), error)) {
      existing = std::move(*read);
    } else if (error != ENOENT) {
      ReportWriteFailure(engine, path, error);
      return;
    }
    const Text before = codec ? codec->decode(existing) : decodeTextFile(existing);
    const Text text =
        insertAfterLine(before, value, static_cast<long>(line), noBreak ? Text() : Text(kCrLf));
    // A UTF-8 file keeps its byte-order mark.
    const bool bom = existing.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const Bytes bytes =
        codec ? encodeInKind(*codec, text, existing) : EncodeForAppend(text, existing);
    if (!file.write((bom ? Bytes("\xEF\xBB\xBF") : Bytes()) + bytes) || !file.commit())
      ReportWriteFailure(engine, path, file.error());
    return;
  }

  if (kind == u"バイナリ") {
    auto array = byteArrayBytes(value);
    if (!array) {
      reportBadByteArray(engine);
      return;
    }
    appendToFile(engine, path, [&](std::string_view) { return *array; });
    return;
  }
  if (!noBreak) value += kCrLf;
  appendToFile(engine, path, [&](std::string_view existing) {
    return codec ? encodeInKind(*codec, value, existing) : EncodeForAppend(value, existing);
  });
}

}  // namespace orv
