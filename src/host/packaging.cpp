// Packaged programs: the container after the image, the attachment folder, the packaged
// start and the packer.
#include "host/packaging.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>

#include "core/engine.h"
#include "host/executable_image.h"
#include "util/error_catalogue.h"
#include "util/paths.h"
#include "util/scrambled_script.h"
#include "util/text_files.h"

namespace orv {

namespace {

constexpr std::string_view kInfoMarker = "INFO:";
constexpr std::string_view kFileMarker = "//FILE:";
constexpr std::string_view kHeaderEnd = "/\\";
constexpr std::string_view kEndMarker = "/END/";
constexpr char16_t kScriptLineBreak = u'\x1E';
constexpr size_t kMaxCountDigits = 18;  // keeps the byte count within 64 bits

// A catalogue message for a box of the packaged start: "\n" made a line break, "%1" and
// "%2" filled in one pass, so that a name holding "%2" stays as it is.
Text startMessage(ErrorText text, TextView part, TextView second = {}) {
  const TextView message = ErrorTextEntry(text).message;
  Text out;
  for (size_t i = 0; i < message.size(); ++i) {
    const char16_t next = i + 1 < message.size() ? message[i + 1] : u'\0';
    if (message[i] == u'\\' && next == u'n') {
      out += kCrLf;
    } else if (message[i] == u'%' && (next == u'1' || next == u'2')) {
      out += next == u'1' ? part : second;
    } else {
      out.push_back(message[i]);
      continue;
    }
    ++i;
  }
  return out;
}

Text damaged(TextView why, TextView path) {
  return startMessage(ErrorText::DamagedAttachments, why, path);
}

// The mark of the check line that follows "INFO:": the checksum of the rest, then ";".
// "#" is no hexadecimal digit, so no container without the line starts this way.
constexpr std::string_view kCheckMark = "#SUM:";

Text damagedProgram(TextView path) {
  return startMessage(ErrorText::DamagedPackagedProgram, path);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isSeparator(char16_t c) {
  return c == u'/' || c == u'\\';
}

bool isAbsoluteName(TextView name) {
  const bool driveLetter =
      name.size() >= 2 && name[1] == u':' &&
      ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z'));
  return driveLetter || (!name.empty() && isSeparator(name[0]));
}

// The file of the running program, mapped read-only for as long as it is needed.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      size_ = static_cast<size_t>(st.st_size);
      if (size_ == 0) {
        opened_ = true;
      } else {
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
          data_ = p;
          opened_ = true;
        }
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool opened() const { return opened_; }
  std::string_view bytes() const {
    return data_ ? std::string_view(static_cast<const char*>(data_), size_) : std::string_view();
  }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  bool opened_ = false;
};

// A file that is a program (an ELF or a script with "#!") stays runnable when extracted.
mode_t extractedMode(std::string_view data) {
  const bool program = data.substr(0, 4) == "\177ELF" || data.substr(0, 2) == "#!";
  return program ? 0700 : 0600;
}

// The folder of the run that is extracting or running, for RemoveAttachments.
AttachmentFolder* currentAttachments = nullptr;

// Sets TMPDIR for the time the packaged script runs and puts the old value back after.
class TemporaryFolderSetting {
 public:
  explicit TemporaryFolderSetting(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderSetting() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
  TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace

// ---- the container ----

std::optional<Bytes> EncodeStartScript(TextView script, Text* unwritable) {
  for (char16_t c : script) {
    if (c == kScriptLineBreak) {
      if (unwritable) *unwritable = Text(1, c);
      return std::nullopt;
    }
  }
  if (auto bad = FirstCharacterCp932Lacks(script)) {
    if (unwritable) *unwritable = *bad;
    return std::nullopt;
  }
  const Bytes bytes = toCp932(replaceAll(script, kCrLf, TextView(&kScriptLineBreak, 1)));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  Bytes digits;
  digits.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    digits.push_back(kDigits[b >> 4]);
    digits.push_back(kDigits[b & 0xF]);
  }
  return Bytes(digits.rbegin(), digits.rend());
}

// The digits are read in pairs, one byte each, and the bytes as CP932: a double-byte
// character is its two pairs, and a half-width katakana (one byte of 0xA1 to 0xDF) is one
// pair, even though its first digit is 8 or above.
std::optional<Text> DecodeStartScript(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  const std::string forwards(digits.rbegin(), digits.rend());
  Bytes bytes;
  bytes.reserve(forwards.size() / 2);
  for (size_t i = 0; i < forwards.size(); i += 2) {
    const int high = hexValue(forwards[i]), low = hexValue(forwards[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return replaceAll(fromCp932(bytes), TextView(&kScriptLineBreak, 1), kCrLf);
}

Bytes BuildContainer(std::string_view encodedScript, const std::vector<Attachment>& attachments) {
  Bytes out(encodedScript);
  for (const Attachment& a : attachments) {
    out += kFileMarker;
    out += toCp932(a.name);
    out += "," + std::to_string(a.data.size());
    out += kHeaderEnd;
    out += a.data;
    out += kEndMarker;
    out += std::string(2, '\0');
  }
  // The check line goes first, so that a cut copy still has it and is refused.
  return Bytes(kInfoMarker) + Bytes(kCheckMark) + PayloadChecksum(out) + ";" + out;
}

ContainerReading ParseContainer(std::string_view data, TextView path) {
  ContainerReading reading;
  if (data.substr(0, kInfoMarker.size()) != kInfoMarker) {
    reading.error = startMessage(ErrorText::NoAttachedProgram, path);
    return reading;
  }
  // A container written with a check line is refused whole when anything after the line
  // was cut or changed; one written before check lines existed is read as it is.
  size_t start = kInfoMarker.size();
  if (data.substr(start, kCheckMark.size()) == kCheckMark) {
    const size_t sumStart = start + kCheckMark.size();
    const size_t payloadStart = sumStart + 17;
    if (data.size() < payloadStart || data[payloadStart - 1] != ';' ||
        data.substr(sumStart, 16) != PayloadChecksum(data.substr(payloadStart))) {
      reading.error = damagedProgram(path);
      return reading;
    }
    start = payloadStart;
  }
  size_t pos = data.find(kFileMarker, start);
  const size_t scriptEnd = pos == std::string_view::npos ? data.size() : pos;
  auto script = DecodeStartScript(data.substr(start, scriptEnd - start));
  if (!script) {
    reading.error = damaged(ErrorDetailText(ErrorDetail::StartScriptUnreadable), path);
    return reading;
  }
  PackagedProgram program;
  program.startScript = std::move(*script);

  while (pos < data.size()) {
    if (data.substr(pos, kFileMarker.size()) != kFileMarker) {
      reading.error = damaged(ErrorDetailText(ErrorDetail::AttachmentRecordMissing), path);
      return reading;
    }
    const size_t nameStart = pos + kFileMarker.size();
    const size_t headerEnd = data.find(kHeaderEnd, nameStart);
    if (headerEnd == std::string_view::npos) {
      reading.error = damaged(ErrorDetailText(ErrorDetail::AttachmentHeaderUnended), path);
      return reading;
    }
    const std::string_view header = data.substr(nameStart, headerEnd - nameStart);
    const size_t comma = header.rfind(',');
    const std::string_view count =
        comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    if (count.empty() || count.size() > kMaxCountDigits ||
        count.find_first_not_of("0123456789") != std::string_view::npos) {
      reading.error = damaged(ErrorDetailText(ErrorDetail::AttachmentSizeUnreadable), path);
      return reading;
    }
    Attachment attachment;
    attachment.name = fromCp932(header.substr(0, comma));
    if (!AttachmentPath(attachment.name)) {
      const bool outside = contains(attachment.name, u"..");
      reading.error = damaged(ErrorDetailText(outside ? ErrorDetail::AttachmentNameOutside
                                                      : ErrorDetail::AttachmentNameUnusable,
                                              attachment.name),
                              path);
      return reading;
    }
    const uint64_t size = std::stoull(std::string(count));
    const size_t dataStart = headerEnd + kHeaderEnd.size();
    if (size > data.size() - dataStart) {
      reading.error = damaged(ErrorDetailText(ErrorDetail::AttachmentCut, attachment.name), path);
      return reading;
    }
    const size_t dataEnd = dataStart + static_cast<size_t>(size);
    if (data.substr(dataEnd, kEndMarker.size()) != kEndMarker) {
      reading.error =
          damaged(ErrorDetailText(ErrorDetail::AttachmentEndMissing, attachment.name), path);
      return reading;
    }
    attachment.data = Bytes(data.substr(dataStart, static_cast<size_t>(size)));
    program.attachments.push_back(std::move(attachment));
    pos = dataEnd + kEndMarker.size();
    for (int zeros = 0; zeros < 2 && pos < data.size() && data[pos] == '\0'; ++zeros) ++pos;
  }

  if (program.startScript.empty() && program.attachments.empty()) {
    reading.error = startMessage(ErrorText::EmptyPackagedProgram, path);
    return reading;
  }
  reading.program = std::move(program);
  return reading;
}

ContainerReading ReadPackagedProgram(const std::string& executablePath) {
  const Text path = fromSystemPath(executablePath);
  MappedFile file(executablePath);
  std::optional<uint64_t> end;
  if (file.opened()) end = ImageEnd(file.bytes());
  if (!end) {
    ContainerReading reading;
    reading.error = startMessage(ErrorText::PackagedImageSizeUnknown, path);
    return reading;
  }
  return ParseContainer(file.bytes().substr(static_cast<size_t>(*end)), path);
}

// ---- the attachment folder ----

std::optional<std::string> AttachmentPath(TextView name) {
  if (name.empty() || name.find(u'\0') != TextView::npos) return std::nullopt;
  // A name recorded with a full path (as the packer on Windows wrote them) keeps only its
  // last component; a relative one keeps its sub-folders, but never leaves the folder.
  TextList parts;
  Text part;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || isSeparator(name[i])) {
      if (part == u"..") return std::nullopt;
      if (!part.empty() && part != u".") parts.push_back(part);
      part.clear();
    } else {
      part.push_back(name[i]);
    }
  }
  if (parts.empty() || isSeparator(name.back())) return std::nullopt;
  if (isAbsoluteName(name)) {
    Text last = parts.back();
    if (name.size() >= 2 && name[1] == u':' && parts.size() == 1) last = last.substr(2);
    if (last.empty()) return std::nullopt;
    return toUtf8(last);
  }
  return toUtf8(join(parts, u"/"));
}

bool AttachmentFolder::create() {
  remove();
  std::string pattern = toSystemPath(TempFolder()) + "orvanta-XXXXXX";
  if (!::mkdtemp(pattern.data())) return false;
  path_ = pattern;
  return true;
}

bool AttachmentFolder::extract(const std::string& relativePath, std::string_view data) {
  if (path_.empty()) return false;
  // Sub-folders on the way are made as needed; an earlier attachment of the same name
  // is replaced.
  for (size_t slash = relativePath.find('/'); slash != std::string::npos;
       slash = relativePath.find('/', slash + 1)) {
    const std::string folder = path_ + "/" + relativePath.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  const std::string target = path_ + "/" + relativePath;
  ::unlink(target.c_str());
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        extractedMode(data));
  if (fd < 0) return false;
  bool ok = true;
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      ok = false;
      break;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

void AttachmentFolder::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

void RemoveAttachments() {
  if (currentAttachments) currentAttachments->remove();
}

// ---- the packaged start ----

bool RefuseDamagedScript(Orv& engine, TextView path) {
  if (!IsScrambledScriptName(path)) return false;
  auto bytes = readFileBytes(toSystemPathIgnoringCase(path));
  if (!bytes || !ScrambledScriptDamaged(*bytes)) return false;
  engine.ui.errorBox(damagedProgram(path), engine.title, MsgButtons::Ok, MsgIcon::Error);
  return true;
}

int RunPackagedProgram(Orv& engine, const std::string& executablePath, TextView commandLine,
                       AttachmentFolder* given) {
  // A packaged program does not start at all while the restriction switch is on.
  if (engine.readRestrictionSettings && engine.readRestrictionSettings().second == u"0") return 1;
  engine.GetSetInfo(u"コマンドライン", Text(commandLine));
  engine.runMode = kPackaged;

  const Text title = engine.title;
  engine.ui.setApplicationTitle(u"ファイルを展開中 - " + title);
  ContainerReading reading = ReadPackagedProgram(executablePath);
  AttachmentFolder own;
  AttachmentFolder& folder = given ? *given : own;
  currentAttachments = &folder;
  struct Forget {
    ~Forget() { currentAttachments = nullptr; }
  } forget;

  if (reading.program && !reading.program->attachments.empty() && folder.path().empty() &&
      !folder.create()) {
    reading.error =
        startMessage(ErrorText::AttachmentFolderNotMade, fromUtf8(std::strerror(errno)));
    reading.program.reset();
  }
  engine.ui.setApplicationTitle(title);
  if (!reading.program) {
    engine.ui.errorBox(reading.error, title, MsgButtons::Ok, MsgIcon::Error);
    return 2;
  }
  // Components (.dll, .ocx) are extracted with everything else and not registered: the
  // platform has no registration of components.
  for (const Attachment& a : reading.program->attachments) {
    const std::optional<std::string> relative = AttachmentPath(a.name);
    if (!relative || !folder.extract(*relative, a.data)) {
      const Text target =
          fromSystemPath(folder.path() + "/" + (relative ? *relative : toUtf8(a.name)));
      engine.ui.errorBox(startMessage(ErrorText::AttachmentNotWritten, target), title,
                         MsgButtons::Ok, MsgIcon::Warning);
    }
  }

  // The script finds its attachments in its temporary folder, as it always has.
  std::optional<TemporaryFolderSetting> temporaryFolder;
  if (!reading.program->attachments.empty()) temporaryFolder.emplace(folder.path());
  engine.Run(reading.program->startScript, 0, fromSystemPath(executablePath), 0);
  temporaryFolder.reset();
  folder.remove();
  return engine.errorsReported > 0 ? 1 : 0;
}

namespace {

constexpr int kSupervisedSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

pid_t supervisedChild = 0;

void forwardToChild(int signal) {
  if (supervisedChild > 0) ::kill(supervisedChild, signal);
}

void setSignalMask(int how) {
  sigset_t set;
  ::sigemptyset(&set);
  for (int s : kSupervisedSignals) ::sigaddset(&set, s);
  ::sigprocmask(how, &set, nullptr);
}

// Waits for the child that runs the program, then removes its attachment folder. Ctrl-C
// and Ctrl-\ reach the child from the terminal and are ignored here; a termination or
// hang-up sent to this process is passed on to the child.
int superviseChild(pid_t child, AttachmentFolder& folder) {
  supervisedChild = child;
  struct sigaction saved[std::size(kSupervisedSignals)];
  for (size_t i = 0; i < std::size(kSupervisedSignals); ++i) {
    const int s = kSupervisedSignals[i];
    struct sigaction action {};
    action.sa_handler = (s == SIGINT || s == SIGQUIT) ? SIG_IGN : forwardToChild;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(s, &action, &saved[i]);
  }
  setSignalMask(SIG_UNBLOCK);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  for (size_t i = 0; i < std::size(kSupervisedSignals); ++i)
    ::sigaction(kSupervisedSignals[i], &saved[i], nullptr);
  supervisedChild = 0;
  folder.remove();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (!WIFSIGNALED(status)) return 1;
  const int signal = WTERMSIG(status);
  if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) {
    // Ended by the same signal, so that a shell sees the program was interrupted.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
  return 128 + signal;
}

}  // namespace

int StartPackagedProgram(Orv& engine, const std::string& executablePath, TextView commandLine) {
  if (engine.readRestrictionSettings && engine.readRestrictionSettings().second == u"0") return 1;
  AttachmentFolder folder;
  if (!folder.create()) return RunPackagedProgram(engine, executablePath, commandLine);
  std::fflush(nullptr);
  setSignalMask(SIG_BLOCK);  // no signal may end this process before it can clean up
  const pid_t child = ::fork();
  if (child == 0) {
    setSignalMask(SIG_UNBLOCK);
    const int status = RunPackagedProgram(engine, executablePath, commandLine, &folder);
    std::fflush(nullptr);
    ::_exit(status);
  }
  if (child < 0) {
    setSignalMask(SIG_UNBLOCK);
    return RunPackagedProgram(engine, executablePath, commandLine, &folder);
  }
  return superviseChild(child, folder);
}

// ---- the packer ----

namespace {

// The name an attachment is recorded under: a relative path as given (without "./"
// parts), any other path by its last component.
std::optional<Text> recordedName(const std::string& file) {
  const Text given = fromUtf8(file);
  if (!isAbsoluteName(given)) {
    if (auto relative = AttachmentPath(given)) return fromUtf8(*relative);
  }
  Text last = FileNamePart(given);
  if (last.empty() || last == u"." || last == u"..") return std::nullopt;
  return last;
}

std::optional<Text> readScript(const std::string& path) {
  auto bytes = readFileBytes(path);
  if (!bytes) return std::nullopt;
  if (IsScrambledScriptName(fromUtf8(path))) {
    if (ScrambledScriptDamaged(*bytes)) {
      errno = EILSEQ;
      return std::nullopt;
    }
    return UnscrambleScript(*bytes);
  }
  return decodeTextFile(*bytes);
}

int packError(std::FILE* errors, const std::string& message) {
  std::fprintf(errors, "orvalis --pack: %s\n", message.c_str());
  return 2;
}

}  // namespace

int PackProgram(const std::string& scriptPath, const std::vector<std::string>& files,
                const std::string& output, std::FILE* errors) {
  auto script = readScript(scriptPath);
  if (!script) return packError(errors, "cannot read " + scriptPath + ": " + std::strerror(errno));

  if (IsScrambledScriptName(fromUtf8(output))) {
    if (!files.empty())
      return packError(errors, "a .orx file holds a script only; attach files to a program");
    Text problem;
    auto scrambled = ScrambleScript(*script, &problem);
    if (!scrambled)
      return packError(errors, scriptPath + " holds the character \"" + toUtf8(problem) +
                                   "\", which a .orx file cannot hold");
    if (!WriteFileReplacing(output, *scrambled))
      return packError(errors, "cannot write " + output + ": " + std::strerror(errno));
    return 0;
  }

  Text outputName = FileNamePart(fromUtf8(output));
  if (size_t dot = outputName.rfind(u'.'); dot != Text::npos && dot > 0) outputName.resize(dot);
  if (asciiUpper(outputName) == u"ORVALIS")
    return packError(errors, "a program named " + output +
                                 " would start as orvalis itself; give it another name");
  if (script->empty()) return packError(errors, scriptPath + " is empty");
  Text unwritable;
  auto encoded = EncodeStartScript(*script, &unwritable);
  if (!encoded)
    return packError(errors,
                     scriptPath + " holds the character \"" + toUtf8(unwritable) +
                         "\", which a packaged program cannot hold (its script is kept in CP932)");

  std::vector<Attachment> attachments;
  std::set<std::string> taken;
  for (const std::string& file : files) {
    auto name = recordedName(file);
    if (!name) return packError(errors, "cannot attach " + file + ": it names no file");
    if (FirstCharacterCp932Lacks(*name) || name->find(u"/\\") != Text::npos)
      return packError(errors, "cannot attach " + file + ": its name cannot be recorded");
    if (!taken.insert(*AttachmentPath(*name)).second)
      return packError(errors, "two attachments would be named " + toUtf8(*name));
    auto data = readFileBytes(file);
    if (!data) return packError(errors, "cannot read " + file + ": " + std::strerror(errno));
    attachments.push_back({*name, std::move(*data)});
  }

  auto self = readFileBytes("/proc/self/exe");
  if (!self)
    return packError(errors,
                     std::string("cannot read the running program: ") + std::strerror(errno));
  // A packaged program that packs copies only its image, never its own container.
  auto end = ImageEnd(*self);
  if (!end) return packError(errors, "the running program is no executable image it can copy");
  self->resize(static_cast<size_t>(*end));
  *self += BuildContainer(*encoded, attachments);
  if (!WriteFileReplacing(output, *self) || ::chmod(output.c_str(), 0755) != 0)
    return packError(errors, "cannot write " + output + ": " + std::strerror(errno));
  return 0;
}

}  // namespace orv
