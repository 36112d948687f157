// What the fuzz targets share.
#include "fuzz_support.h"

#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "library/libraries.h"

namespace orv::fuzz {

int FuzzUi::messageBox(TextView, TextView, MsgButtons buttons, MsgIcon) {
  switch (buttons) {
    case MsgButtons::Ok:
      return kOk;
    case MsgButtons::YesNo:
      return kNo;
    case MsgButtons::AbortRetryIgnore:
      return kAbort;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel:
      return kCancel;
  }
  return kCancel;
}

int FuzzUi::errorBox(TextView text, TextView, MsgButtons, MsgIcon) {
  if (text.find(u"処理の入れ子が深すぎます") != TextView::npos) tooDeep = true;
  return kOk;
}

void FuzzUi::waitForEvents(int) {
  if (engine) engine->DoStop();
}

std::string EnterPrivateFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orv-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  static std::string root;
  root = pattern;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  });
  std::filesystem::create_directories(root + "/config");
  std::filesystem::create_directories(root + "/tmp");
  std::filesystem::create_directories(root + "/work");
  ::setenv("HOME", root.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  ::setenv("TMPDIR", (root + "/tmp").c_str(), 1);
  ::setenv("LANG", "C.UTF-8", 1);
  if (::chdir((root + "/work").c_str()) != 0) {
    std::perror("chdir");
    std::abort();
  }
  return root;
}

void EmptyFolder(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    std::filesystem::remove_all(entry.path(), ec);
}

OpenedEngine::OpenedEngine() : engine(std::make_unique<Orv>(ui)) {
  OpenLibraries(*engine);
  ui.engine = engine.get();
}

}  // namespace orv::fuzz

// No fuzz input may start a program: the script target runs with every restriction on,
// and the readers start nothing. These definitions take the place of the C library's for
// our code, so a start is reported as a crash with the stack that led to it. (system()
// stays: libFuzzer's fork mode runs its jobs with it.)
extern "C" {
int posix_spawn(pid_t*, const char* path, const posix_spawn_file_actions_t*,
                const posix_spawnattr_t*, char* const*, char* const*) {
  std::fprintf(stderr, "fuzz: a program was started: %s\n", path);
  std::abort();
}
int posix_spawnp(pid_t*, const char* file, const posix_spawn_file_actions_t*,
                 const posix_spawnattr_t*, char* const*, char* const*) {
  std::fprintf(stderr, "fuzz: a program was started: %s\n", file);
  std::abort();
}
int execve(const char* path, char* const*, char* const*) {
  std::fprintf(stderr, "fuzz: a program was executed: %s\n", path);
  std::abort();
}
int execvp(const char* file, char* const*) {
  std::fprintf(stderr, "fuzz: a program was executed: %s\n", file);
  std::abort();
}
}
