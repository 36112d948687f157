// Starting other programs and waiting for them.
#include "library/system_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "util/paths.h"

extern char** environ;

namespace orv {
namespace {

// The Windows accessories scripts name, and the Linux programs that do the same job, the
// first one installed winning. An empty list: Linux has nothing of the kind.
struct Accessory {
  const char* windowsName;  // without ".exe", lower case
  std::vector<const char*> candidates;
};
const std::vector<Accessory>& accessories() {
  static const std::vector<Accessory> table = {
      {"notepad",
       {"gnome-text-editor", "gedit", "kate", "mousepad", "pluma", "xed", "featherpad", "leafpad"}},
      {"calc", {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}},
      {"explorer", {"nautilus", "dolphin", "thunar", "nemo", "caja", "pcmanfm"}},
      {"pbrush", {"kolourpaint", "pinta", "drawing", "gimp"}},
      {"mspaint", {"kolourpaint", "pinta", "drawing", "gimp"}},
      {"cdplayer", {}},
      {"defrag", {}},
      {"scandskw", {}},
  };
  return table;
}

const Accessory* findAccessory(TextView program) {
  if (program.find_first_of(u"/\\") != TextView::npos) return nullptr;
  std::string key = toUtf8(asciiLower(program));
  if (key.size() > 4 && key.ends_with(".exe")) key.resize(key.size() - 4);
  for (const Accessory& a : accessories())
    if (key == a.windowsName) return &a;
  return nullptr;
}

// The full path of an executable `name` on PATH, "" when there is none.
std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

// "http://...", "mailto:...": a scheme of two or more letters, so that "C:\..." is a path.
bool isAddress(TextView text) {
  size_t colon = text.find(u':');
  if (colon == TextView::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    char16_t c = text[i];
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (!letter && !(i > 0 && other)) return false;
  }
  TextView rest = text.substr(colon + 1);
  return startsWith(rest, u"//") || asciiLower(text.substr(0, colon)) == u"mailto";
}

// "C:\..." or "C:/...".
bool hasDrivePath(TextView word) {
  return word.size() >= 3 &&
         ((word[0] >= u'A' && word[0] <= u'Z') || (word[0] >= u'a' && word[0] <= u'z')) &&
         word[1] == u':' && (word[2] == u'\\' || word[2] == u'/');
}

// Programs started and not yet waited for; they are reaped when they have ended, so no
// finished program lingers in the process table.
std::vector<pid_t>& startedPrograms() {
  static std::vector<pid_t> pids;
  return pids;
}

void forget(pid_t pid) {
  auto& pids = startedPrograms();
  pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
}

void reapFinished() {
  auto& pids = startedPrograms();
  pids.erase(std::remove_if(pids.begin(), pids.end(),
                            [](pid_t pid) {
                              int status = 0;
                              pid_t r = ::waitpid(pid, &status, WNOHANG);
                              return r == pid || (r < 0 && errno == ECHILD);
                            }),
             pids.end());
}

// Signal handling a started program expects, whatever this process set for itself.
struct SpawnAttributes {
  posix_spawnattr_t attr;
  SpawnAttributes() {
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
      sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attr, &mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
};

// What a started program receives of our files: standard input, output and error only,
// never the engine's databases, sockets or open files.
struct SpawnFiles {
  posix_spawn_file_actions_t actions;
  SpawnFiles() {
    posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  }
  ~SpawnFiles() {
    posix_spawn_file_actions_destroy(&actions);
  }
};

std::vector<char*> cArguments(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

int exitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

TextList SplitCommandLine(TextView commandLine) {
  TextList words;
  Text word;
  bool inWord = false;
  bool quoted = false;
  for (size_t i = 0; i < commandLine.size(); ++i) {
    char16_t c = commandLine[i];
    if (c == u'"') {
      if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == u'"') {
        word.push_back(u'"');
        ++i;
      } else {
        quoted = !quoted;
      }
      inWord = true;  // "" alone is an empty word
    } else if (!quoted && (c == u' ' || c == u'\t')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

Launch PlanLaunch(TextView commandText) {
  Launch launch;
  Text text = trim(commandText);
  launch.program = text;
  if (text.empty()) {
    launch.problem = Launch::Empty;
    return launch;
  }
  if (isAddress(text)) {
    launch.argv = {"xdg-open", toUtf8(text)};
    return launch;
  }
  // A path with blanks in it names one file, quoted or not.
  struct stat st {};
  TextList words =
      ::stat(toSystemPath(text).c_str(), &st) == 0 ? TextList{text} : SplitCommandLine(text);
  if (words.empty()) {
    launch.problem = Launch::Empty;
    return launch;
  }
  launch.program = words[0];
  std::string program;
  bool document = false;
  if (const Accessory* accessory = findAccessory(words[0])) {
    if (accessory->candidates.empty()) {
      launch.problem = Launch::NoLinuxProgram;
      return launch;
    }
    for (const char* candidate : accessory->candidates) {
      if (!findOnPath(candidate).empty()) {
        program = candidate;
        break;
      }
    }
    if (program.empty()) {
      launch.problem = Launch::NotInstalled;
      return launch;
    }
  } else {
    program = toSystemPath(words[0]);
    const bool hasSlash = program.find('/') != std::string::npos;
    if (hasSlash || findOnPath(program).empty()) {
      if (::stat(program.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0)
          document = true;
        else if (!hasSlash)
          program = "./" + program;  // a program in the current folder, as Windows finds it
      }
    }
  }
  if (document) {
    // A document or folder opens with the program the desktop associates with it; it
    // takes no arguments of its own.
    if (words.size() > 1) {
      launch.problem = Launch::NotAProgram;
      return launch;
    }
    launch.argv = {"xdg-open", program};
    return launch;
  }
  launch.argv.push_back(program);
  // Arguments stay as written, except Windows paths with a drive letter, which no Linux
  // program would understand.
  for (size_t i = 1; i < words.size(); ++i)
    launch.argv.push_back(hasDrivePath(words[i]) ? toSystemPath(words[i]) : toUtf8(words[i]));
  return launch;
}

StartResult SpawnProgram(const std::vector<std::string>& argv) {
  reapFinished();
  StartResult result;
  if (argv.empty()) return result;
  SpawnAttributes attributes;
  SpawnFiles files;
  std::vector<char*> args = cArguments(argv);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, args[0], &files.actions, &attributes.attr, args.data(), environ);
  switch (rc) {
    case 0:
      result.status = StartResult::Started;
      result.pid = pid;
      startedPrograms().push_back(pid);
      break;
    case ENOENT:
    case ENOTDIR:
      result.status = StartResult::NotFound;
      break;
    case EACCES:
    case ENOEXEC:
    case EISDIR:
    case ETXTBSY:
      result.status = StartResult::NotAProgram;
      break;
    default:
      result.status = StartResult::Failed;
      break;
  }
  if (rc != 0) result.detail = fromUtf8(std::strerror(rc));
  return result;
}

int WaitForProgram(Orv& engine, pid_t pid) {
  while (true) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      forget(pid);
      return exitStatusOf(status);
    }
    if (r < 0 && errno != EINTR) {  // not our child, or already reaped
      forget(pid);
      return -1;
    }
    engine.deliverEvents();
    if (engine.state.stop) return -1;
    engine.ui.waitForEvents(20);
  }
}

bool RunProgramToEnd(const std::vector<std::string>& argv, int& status, std::string& errorOutput) {
  errorOutput.clear();
  status = -1;
  if (argv.empty()) return false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    errorOutput = std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  SpawnAttributes attributes;
  std::vector<char*> args = cArguments(argv);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes.attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    errorOutput = std::strerror(rc);
    return false;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (errorOutput.size() < 64 * 1024) errorOutput.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  status = exitStatusOf(raw);
  return true;
}

}  // namespace orv
