// The plug-ins that come with the program, written against the same C interface as any
// plug-in library: processor and memory figures from /proc, file information, byte
// buffers and the mouse pointer.
#include <orvanta/plugin.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/restrictions.h"
#include "library/plugins.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/text.h"

namespace orv {
namespace {

// ---- the adaptor between the C interface and a C++ object ----

class BuiltIn {
 public:
  explicit BuiltIn(const OrvHost* host) : host_(host) {}
  virtual ~BuiltIn() = default;
  // The four hooks return ORV_NOT_HANDLED by default, so a subclass overrides only the ones it
  // answers and every other request reaches the host as not handled.
  virtual int set(const std::string& name, const std::string& value, double number) {
    (void)name, (void)value, (void)number;
    return ORV_NOT_HANDLED;
  }
  virtual int get(const std::string& name, std::string& out) {
    (void)name, (void)out;
    return ORV_NOT_HANDLED;
  }
  virtual int command(const std::string& verb, const std::string& noun, OrvReply* reply) {
    (void)verb, (void)noun, (void)reply;
    return ORV_NOT_HANDLED;
  }
  virtual int function(const std::string& name, const std::string& args, std::string& out) {
    (void)name, (void)args, (void)out;
    return ORV_NOT_HANDLED;
  }

  // Reply text goes to the host only when the hook returned ORV_HANDLED; ORV_NOT_HANDLED or
  // ORV_FAILED pass through with no text sent.
  int answer(int result, const std::string& text, OrvReply* reply) {
    if (result == ORV_HANDLED) host_->reply(reply, text.data(), text.size());
    return result;
  }
  // Reports the message through the host and returns ORV_FAILED, so a hook can end with `return
  // fail(...)`.
  int fail(OrvReply* reply, const std::string& why) {
    host_->fail(reply, why.c_str());
    return ORV_FAILED;
  }
  // The host's host_data field is taken as the Orv engine that loaded the plug-in.
  Orv& engine() { return *static_cast<Orv*>(host_->host_data); }
  // A path as a script writes it, relative to the script's folder.
  std::string systemPath(const std::string& scriptPath) {
    // The script's path is converted from UTF-8 and matched ignoring case; a result not starting
    // with '/' gets script_folder placed directly in front of it.
    std::string path = toSystemPathIgnoringCase(fromUtf8(scriptPath));
    if (!path.empty() && path[0] != '/') path = host_->script_folder + path;
    return path;
  }

  // set() and get() have no reply parameter, so they leave a message here instead. The adaptor
  // clears it before each call, and a non-empty value afterwards becomes a failure reply, whatever
  // the hook returned.
  std::string pendingFailure;  // set by set()/get() for the reply they cannot reach

 protected:
  const OrvHost* host_;
};

// Turns a BuiltIn subclass into the C interface: each static function casts the void* instance
// back to BuiltIn and calls its virtual hook.
template <class T>
struct Adaptor {
  // The instance lives from make until destroy. The virtual destructor lets the delete through
  // BuiltIn* run the subclass's destructor.
  static void* make(const OrvHost* host) { return new T(host); }
  static void destroy(void* self) { delete static_cast<BuiltIn*>(self); }
  // The fifth text argument is not used. The hook's result is returned as is, because set sends no
  // reply text.
  static int setData(void* self, const char* name, const char* value, double number, const char*,
                     OrvReply* reply) {
    auto* b = static_cast<BuiltIn*>(self);
    b->pendingFailure.clear();
    const int r = b->set(name, value, number);
    if (!b->pendingFailure.empty()) return b->fail(reply, b->pendingFailure);
    return r;
  }
  // The hook fills `out`; answer sends it to the host only when the result is ORV_HANDLED.
  static int getData(void* self, const char* name, OrvReply* reply) {
    auto* b = static_cast<BuiltIn*>(self);
    b->pendingFailure.clear();
    std::string out;
    const int r = b->get(name, out);
    if (!b->pendingFailure.empty()) return b->fail(reply, b->pendingFailure);
    return b->answer(r, out, reply);
  }
  // The reply goes straight to the command hook, which reports its own failures through fail.
  // pendingFailure is neither cleared nor checked on this path.
  static int runCommand(void* self, const char* verb, const char* noun, OrvReply* reply) {
    return static_cast<BuiltIn*>(self)->command(verb, noun, reply);
  }
  static int runFunction(void* self, const char* name, const char* args, OrvReply* reply) {
    auto* b = static_cast<BuiltIn*>(self);
    b->pendingFailure.clear();
    std::string out;
    const int r = b->function(name, args, out);
    if (!b->pendingFailure.empty()) return b->fail(reply, b->pendingFailure);
    return b->answer(r, out, reply);
  }
  // The ABI version comes first, then the functions in the slot order of OrvPluginClass; the two
  // unused slots are null.
  static constexpr OrvPluginClass cls{ORVANTA_PLUGIN_ABI_VERSION,
                                      make,
                                      destroy,
                                      nullptr,
                                      setData,
                                      getData,
                                      runCommand,
                                      runFunction,
                                      nullptr};
};

// Uses the engine's number formatting, then converts to the UTF-8 the C interface carries.
std::string numberText(double n) {
  return toUtf8(formatNumber(n));
}

// A plain byte search in UTF-8 text, so a Japanese word matches anywhere inside the verb.
bool contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// A file that cannot be opened yields an empty text, in which procField then finds no key.
std::string readWhole(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "Key:   value" lines of /proc files.
std::string procField(const std::string& text, const std::string& key) {
  // Returns the value of the first line whose key, with trailing blanks trimmed, equals `key`;
  // leading blanks of the value are skipped. For "cpu MHz\t: 2400.000" the value is "2400.000". On
  // a multi-processor cpuinfo the first processor's line wins. A missing key gives an empty text.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string k = line.substr(0, colon);
    while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) k.pop_back();
    if (k != key) continue;
    size_t start = colon + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    return line.substr(start);
  }
  return {};
}

// ---- ＣＰＵ: the processors ----

class ProcessorInfo : public BuiltIn {
 public:
  using BuiltIn::BuiltIn;
  int get(const std::string& name, std::string& out) override {
    if (name == "個数") {
      out = numberText(static_cast<double>(::sysconf(_SC_NPROCESSORS_ONLN)));
    } else if (name == "名前") {
      out = procField(readWhole("/proc/cpuinfo"), "model name");
    } else if (name == "クロック") {
      // atof of an empty field gives 0, so an unreadable file reports a clock of 0.
      out = numberText(
          std::round(std::atof(procField(readWhole("/proc/cpuinfo"), "cpu MHz").c_str())));
    } else if (name == "種類" || name == "アーキテクチャ") {
      struct utsname u {};
      ::uname(&u);
      out = u.machine;
    } else if (name == "使用率") {
      out = numberText(usage());
    } else {
      return ORV_NOT_HANDLED;
    }
    return ORV_HANDLED;
  }

 private:
  // Percent busy since the previous reading (since start-up at the first).
  double usage() {
    // The first line of /proc/stat is the "cpu" total, and its first eight counters are read. Idle
    // time is the idle plus iowait counters (fields 4 and 5).
    std::istringstream in(readWhole("/proc/stat"));
    std::string cpu;
    in >> cpu;
    unsigned long long v[8] = {};
    for (auto& x : v) in >> x;
    const unsigned long long idle = v[3] + v[4];
    unsigned long long total = 0;
    for (auto x : v) total += x;
    // Each reading is compared with the previous one. For example, if the total rose by 1000 ticks
    // and idle by 750, usage is 25.
    const unsigned long long dTotal = total - lastTotal_, dIdle = idle - lastIdle_;
    lastTotal_ = total;
    lastIdle_ = idle;
    // Two readings within the same tick give no change; 0 is returned instead of dividing by zero.
    if (dTotal == 0) return 0;
    return std::round(100.0 * static_cast<double>(dTotal - dIdle) / static_cast<double>(dTotal));
  }
  // The baseline belongs to each instance and starts at zero, so the first reading covers the time
  // since boot.
  unsigned long long lastTotal_ = 0, lastIdle_ = 0;
};

// ---- メモリ: memory figures in bytes ----

class MemoryInfo : public BuiltIn {
 public:
  using BuiltIn::BuiltIn;
  // /proc/meminfo is reread on every get, so each figure is current. Its kB values are multiplied
  // by 1024: "MemTotal: 16384 kB" gives 16777216.
  int get(const std::string& name, std::string& out) override {
    const std::string info = readWhole("/proc/meminfo");
    auto bytes = [&](const char* key) {
      return std::atof(procField(info, key).c_str()) * 1024.0;  // the file counts kB
    };
    const double total = bytes("MemTotal"), available = bytes("MemAvailable");
    if (name == "全体" || name == "物理メモリ") {
      out = numberText(total);
    } else if (name == "空き" || name == "空きメモリ") {
      out = numberText(available);
    } else if (name == "使用中") {
      out = numberText(total - available);
    } else if (name == "使用率") {
      // If the file could not be read, total is 0 and the percentage is 0.
      out = numberText(total > 0 ? std::round(100.0 * (total - available) / total) : 0);
    } else if (name == "スワップ全体") {
      out = numberText(bytes("SwapTotal"));
    } else if (name == "スワップ空き") {
      out = numberText(bytes("SwapFree"));
    } else {
      return ORV_NOT_HANDLED;
    }
    return ORV_HANDLED;
  }
};

// ---- ファイル情報: facts about one file ----

std::string timeText(time_t t) {
  // The time is converted to local time and printed with zero-padded fields as year/month/day
  // hours:minutes:seconds.
  struct tm local {};
  ::localtime_r(&t, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
  return buffer;
}

class FileInfo : public BuiltIn {
 public:
  using BuiltIn::BuiltIn;
  // Only the name is stored, as given. It is resolved against the script folder on each get, so a
  // later change of folder or file is seen.
  int set(const std::string& name, const std::string& value, double) override {
    if (name != "ファイル名") return ORV_NOT_HANDLED;
    file_ = value;
    return ORV_HANDLED;
  }
  int get(const std::string& name, std::string& out) override {
    if (name == "ファイル名") {
      out = file_;
      return ORV_HANDLED;
    }
    struct stat st {};
    // Existence is checked again on every get except ファイル名; an empty name counts as missing.
    const bool exists = !file_.empty() && ::stat(systemPath(file_).c_str(), &st) == 0;
    if (name == "存在") {
      out = exists ? "1" : "0";
      return ORV_HANDLED;
    }
    // Names that need the file. An unknown name returns ORV_NOT_HANDLED before existence matters.
    static const char* const kNames[] = {"サイズ",       "更新日時", "アクセス日時", "種類",
                                         "読み取り専用", "拡張子",   "フォルダ名"};
    bool known = false;
    for (const char* n : kNames) known = known || name == n;
    if (!known) return ORV_NOT_HANDLED;
    if (name == "拡張子" || name == "フォルダ名") {
      // Both '/' and '\\' are separators. For "dir\\a.tar.gz" the folder is "dir\\" and the
      // extension ".gz", dot included. These are computed from the text alone, so they work for a
      // missing file.
      const size_t slash = file_.find_last_of("/\\");
      const std::string base = slash == std::string::npos ? file_ : file_.substr(slash + 1);
      if (name == "フォルダ名") {
        out = slash == std::string::npos ? std::string() : file_.substr(0, slash + 1);
      } else {
        const size_t dot = base.rfind('.');
        out = dot == std::string::npos ? std::string() : base.substr(dot);
      }
      return ORV_HANDLED;
    }
    if (!exists) {
      // The adaptor turns this message into the failure reply.
      pendingFailure = file_ + ": " + "no such file";
      return ORV_FAILED;
    }
    if (name == "サイズ") out = numberText(static_cast<double>(st.st_size));
    if (name == "更新日時") out = timeText(st.st_mtime);
    if (name == "アクセス日時") out = timeText(st.st_atime);
    if (name == "種類") out = S_ISDIR(st.st_mode) ? "フォルダ" : "ファイル";
    // "1" when the running process is refused write access to the file.
    if (name == "読み取り専用") out = ::access(systemPath(file_).c_str(), W_OK) == 0 ? "0" : "1";
    return ORV_HANDLED;
  }

 private:
  std::string file_;
};

// ---- バイナリ操作: a buffer of bytes read from and written to files ----

class BinaryBuffer : public BuiltIn {
 public:
  using BuiltIn::BuiltIn;
  // A new サイズ truncates the buffer or pads it with zero bytes; a negative number becomes 0.
  int set(const std::string& name, const std::string& value, double number) override {
    if (name == "ファイル名") {
      file_ = value;
    } else if (name == "サイズ") {
      bytes_.resize(static_cast<size_t>(std::max(0.0, number)));
    } else {
      return ORV_NOT_HANDLED;
    }
    return ORV_HANDLED;
  }
  int get(const std::string& name, std::string& out) override {
    if (name == "ファイル名")
      out = file_;
    else if (name == "サイズ")
      out = numberText(static_cast<double>(bytes_.size()));
    else
      return ORV_NOT_HANDLED;
    return ORV_HANDLED;
  }
  int command(const std::string& verb, const std::string& noun, OrvReply* reply) override {
    // A noun, stripped of 「」, overrides the stored name; an empty noun uses it.
    const std::string file = noun.empty() ? file_ : unquote(noun);
    // Any verb containing 読 loads the whole file, replacing the buffer; the name is remembered
    // only after a successful open.
    if (contains(verb, "読")) {
      std::ifstream in(systemPath(file), std::ios::binary);
      if (!in) return fail(reply, file + ": cannot be read");
      bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      file_ = file;
      return ORV_HANDLED;
    }
    if (contains(verb, "保存")) {
      // When kFileWrites is not allowed, the command counts as handled and nothing is written.
      if (!Allowed(engine(), kFileWrites)) return ORV_HANDLED;
      std::ofstream out(systemPath(file), std::ios::binary | std::ios::trunc);
      out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
      // The stream is checked after the write, which also catches a file that could not be opened.
      // Saving does not change file_.
      if (!out) return fail(reply, file + ": cannot be written");
      return ORV_HANDLED;
    }
    return ORV_NOT_HANDLED;
  }
  // バイト（位置）, ワード（位置）, ロング（位置）: little-endian values from 1-based
  // positions; 書き込み（位置,値）: stores one byte; 16進（位置,長さ）: the bytes in hex.
  int function(const std::string& name, const std::string& args, std::string& out) override {
    std::vector<double> a;
    std::istringstream in(args);
    // Arguments are cut at commas and read with atof, so a non-numeric part becomes 0.
    for (std::string part; std::getline(in, part, ',');) a.push_back(std::atof(part.c_str()));
    if (a.empty()) return ORV_NOT_HANDLED;
    // The script's positions start at 1.
    const long position = static_cast<long>(a[0]) - 1;
    auto width = [&]() -> int {
      if (name == "バイト") return 1;
      if (name == "ワード") return 2;
      if (name == "ロング") return 4;
      return 0;
    }();
    if (width) {
      // The whole value must lie inside the buffer. In a 4-byte buffer, ロング at 1 fits (0 + 4 = 4),
      // but at 2 it does not.
      if (position < 0 || static_cast<size_t>(position) + width > bytes_.size()) {
        pendingFailure = "position out of range";
        return ORV_FAILED;
      }
      unsigned long value = 0;
      // Bytes are taken from the highest address down, each shifted in below the previous ones.
      // The bytes 34 12 read as ワード give 0x1234, which is 4660.
      for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes_[static_cast<size_t>(position) + i]);
      out = numberText(static_cast<double>(value));
      return ORV_HANDLED;
    }
    if (name == "書き込み" && a.size() >= 2) {
      // Writing past the end grows the buffer with zero bytes, up to a position of 2^30. Only the
      // low 8 bits of the value are kept, so 256 stores 0 and -1 stores 255. The result is the new
      // size.
      if (position < 0 || position > 1 << 30) {
        pendingFailure = "position out of range";
        return ORV_FAILED;
      }
      if (static_cast<size_t>(position) >= bytes_.size())
        bytes_.resize(static_cast<size_t>(position) + 1);
      bytes_[static_cast<size_t>(position)] = static_cast<char>(static_cast<long>(a[1]) & 0xFF);
      out = numberText(static_cast<double>(bytes_.size()));
      return ORV_HANDLED;
    }
    if (name == "16進" && a.size() >= 2) {
      static const char kDigits[] = "0123456789ABCDEF";
      // At most `length` bytes are shown, stopping at the buffer's end, as uppercase pairs
      // separated by spaces: 0x0A then 0xFF give "0A FF". A start outside the buffer gives an
      // empty text but still counts as handled.
      for (long i = 0; i < static_cast<long>(a[1]); ++i) {
        const long at = position + i;
        if (at < 0 || static_cast<size_t>(at) >= bytes_.size()) break;
        const unsigned char b = static_cast<unsigned char>(bytes_[static_cast<size_t>(at)]);
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
      }
      return ORV_HANDLED;
    }
    return ORV_NOT_HANDLED;
  }

 private:
  // The marks are stripped only when both ends carry them. The comparison is on the UTF-8 bytes of
  // 「 and 」.
  static std::string unquote(const std::string& s) {
    const std::string open = "「", close = "」";
    if (s.size() >= open.size() + close.size() && s.compare(0, open.size(), open) == 0 &&
        s.compare(s.size() - close.size(), close.size(), close) == 0)
      return s.substr(open.size(), s.size() - open.size() - close.size());
    return s;
  }
  std::string file_;
  // A std::string serves as raw byte storage; its data() goes directly to the file writes.
  std::string bytes_;
};

// ---- マウスカーソル: where the pointer is ----

class MousePointer : public BuiltIn {
 public:
  using BuiltIn::BuiltIn;
  int get(const std::string& name, std::string& out) override {
    // The engine's UI is asked for the pointer on every get; 位置 gives "x,y".
    const Ui::Point p = engine().ui.cursorPosition();
    if (name == "Ｘ" || name == "X" || name == "横")
      out = numberText(p.x);
    else if (name == "Ｙ" || name == "Y" || name == "縦")
      out = numberText(p.y);
    else if (name == "位置")
      out = numberText(p.x) + "," + numberText(p.y);
    else
      return ORV_NOT_HANDLED;
    return ORV_HANDLED;
  }
  int set(const std::string& name, const std::string&, double) override {
    // Only these three names are claimed; any other name still reaches the host as not handled.
    if (name != "位置" && name != "Ｘ" && name != "Ｙ") return ORV_NOT_HANDLED;
    // Moving the user's pointer is left to the desktop: no Linux display service lets
    // an ordinary program do it everywhere (Wayland forbids it).
    pendingFailure = "the mouse pointer cannot be moved by a program on this system";
    return ORV_FAILED;
  }
};

struct BuiltInRow {
  const char16_t* componentId;
  const OrvPluginClass* cls;
};
// Component identifiers mapped to the adaptor class of each built-in plug-in.
const BuiltInRow kBuiltIns[] = {
    {u"OrvExtra.InfoCPU", &Adaptor<ProcessorInfo>::cls},
    {u"OrvExtra.InfoMemory", &Adaptor<MemoryInfo>::cls},
    {u"OrvExtra.File", &Adaptor<FileInfo>::cls},
    {u"OrvExtra.Binary", &Adaptor<BinaryBuffer>::cls},
    {u"OrvExtra.Mouse", &Adaptor<MousePointer>::cls},
};

}  // namespace

// A linear search for an exact match of the identifier; nullptr when no row matches.
const OrvPluginClass* BuiltInPluginClass(TextView componentId) {
  for (const BuiltInRow& row : kBuiltIns)
    if (componentId == row.componentId) return row.cls;
  return nullptr;
}

}  // namespace orv
