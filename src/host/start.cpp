// Program start.
#include "host/start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/engine.h"
#include "host/display_check.h"
#include "host/error_format.h"
#include "host/interactive.h"
#include "host/packaging.h"
#include "host/restriction_settings.h"
#include "host/script_check.h"
#include "host/script_source.h"
#include "host/usage.h"
#include "host/window_module.h"
#include "library/libraries.h"
#include "library/media.h"
#include "ui/display_ui.h"
#include "ui/headless_ui.h"
#include "util/paths.h"
#include "util/text_files.h"

namespace orv {

StartDecision DecideStartMode(TextView commandLine, TextView executableBaseName) {
  StartDecision d;
  // Only the first five characters are compared, ignoring letter case. A shorter command line
  // gives a shorter substring and no exception. For example, "/RUN a.orv" gives RunForm with
  // "a.orv". This test runs before the executable's name is looked at.
  if (asciiLower(commandLine.substr(0, 5)) == u"/run ") {
    d.mode = StartMode::RunForm;
    d.fileName = Text(commandLine.substr(5));
    return d;
  }
  if (asciiUpper(executableBaseName) == u"ORVALIS") {
    d.mode = StartMode::Engine;
    d.fileName = Text(commandLine);
    return d;
  }
  // Packaged leaves fileName empty; a packaged program finds its script elsewhere.
  d.mode = StartMode::Packaged;
  return d;
}

StartOptions ParseStartOptions(int argc, char** argv) {
  StartOptions o;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    // Short options, as Unix tools take them.
    if (a == "-") {
      // "-" ends the options. The words after it become the script's command line.
      o.fromStandardInput = true;
      ++i;
      break;
    }
    if (a == "-h") {
      o.help = true;
      continue;
    }
    if (a == "-v" || a == "-V") {
      o.version = true;
      continue;
    }
    if (a == "-i") {
      o.interactive = true;
      continue;
    }
    if (a == "-w") {
      o.warnings = true;
      continue;
    }
    // -e takes the next word as the whole program, and later words are the script's. With no next
    // word it returns at once, leaving the arguments empty.
    if (a == "-e") {
      if (i + 1 >= argc) {
        o.optionWithoutValue = a;
        return o;
      }
      o.programText = argv[++i];
      ++i;
      break;
    }
    // A word that does not start with "--" ends the options. A dash word of two or more
    // characters, such as "-x", is recorded as unknown, and RunOrvalis refuses it. A plain word
    // such as "a.orv" becomes the first argument.
    if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
      if (a.size() >= 2 && a[0] == '-') o.unknownOption = a;
      break;
    }
    // Options with a value take it from the next word or after "=".
    auto valueOf = [&](const std::string& name) -> std::optional<std::string> {
      // Accepts "--name=value" or "--name value"; the second form advances i past the value. For
      // example, "--drive=s.txt" gives "s.txt", and "--protect=" gives "", which clears the
      // protection. A missing value records the name and still returns a value, so the option
      // counts as matched.
      if (a.compare(0, name.size() + 1, name + "=") == 0) return a.substr(name.size() + 1);
      if (a != name) return std::nullopt;
      if (i + 1 < argc) return std::string(argv[++i]);
      o.optionWithoutValue = name;
      return std::string();
    };
    if (auto v = valueOf("--protect"))
      o.protect = *v;
    else if (auto w = valueOf("--restrict"))
      o.restrictionSwitch = *w;
    else if (a == "--show-settings")
      o.showSettings = true;
    else if (a == "--headless")
      o.headless = true;
    else if (auto d = valueOf("--drive"))
      o.driveFile = *d;
    else if (auto m = valueOf("--record-midi"))
      o.recordMidi = *m;
    else if (a == "--help")
      o.help = true;
    else if (a == "--version")
      o.version = true;
    else if (a == "--interactive")
      o.interactive = true;
    else if (a == "--check")
      o.check = true;
    else if (a == "--warnings")
      o.warnings = true;
    else if (auto f = valueOf("--error-format")) {
      // "box" is accepted and leaves gnuErrors false. A bad value is misuse only when a value was
      // given; a missing one is already recorded in optionWithoutValue.
      if (*f == "gnu")
        o.gnuErrors = true;
      else if (*f != "box" && o.optionWithoutValue.empty()) {
        o.misuse = "unknown value in --error-format " + *f + " (gnu or box)";
        break;
      }
    } else if (auto e = valueOf("--text-encoding")) {
      std::string value = *e;
      // The value is lowercased, so "UTF-8" and "Shift_JIS" are accepted. The misuse message shows
      // the lowercased value.
      for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (value == "utf8" || value == "utf-8")
        o.textEncoding = "utf8";
      else if (value == "cp932" || value == "sjis" || value == "shift_jis")
        o.textEncoding = "cp932";
      else if (o.optionWithoutValue.empty()) {
        o.misuse = "unknown value in " + a + " " + value;
        break;
      }
    } else if (a == "--pack") {
      // --pack takes every remaining word, so nothing after it reaches the arguments. Each "-o"
      // takes the next word as the output, and a later one replaces an earlier one. The first
      // other word is the script, and the rest are files to attach.
      o.pack = true;
      for (++i; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "-o" && i + 1 < argc)
          o.packOutput = argv[++i];
        else if (word == "-o")
          o.misuse = "-o needs the name of the program to write";
        else
          o.packInputs.push_back(word);
      }
      if (o.packInputs.empty() || o.packOutput.empty())
        o.misuse = "--pack needs a script and -o PROGRAM";
      break;
    } else if (a == "--") {
      ++i;
      break;
    } else {
      o.unknownOption = a;
      break;
    }
  }
  // When a value is missing, no arguments are collected; RunOrvalis reports the missing value
  // before anything else.
  if (!o.optionWithoutValue.empty()) return o;
  for (; i < argc; ++i) o.arguments.push_back(argv[i]);
  return o;
}

std::string VersionText() {
  return std::string(ORVANTA_VERSION) + "." + ORVANTA_REVISION;
}

std::string UsageText() {
  return UsageText(PrefersJapanese());
}

namespace {

bool isFile(const std::string& path) {
  struct stat st {};
  // Only regular files count; a directory or a broken link gives false.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Drops the directory and the last extension: "/usr/bin/orvalis.exe" gives "orvalis". A name whose
// only dot is its first character, such as ".orvalis", keeps that dot.
std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

// A display is there to use unless --headless asks otherwise. A display that is named
// but cannot be reached is met here, before the window toolkit would abort on it: the
// program then runs as without a display, after one warning.
bool wantsHeadless(const StartOptions& o) {
  if (o.headless) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // With neither variable set to a non-empty value there is no display to try, and no warning is
  // printed.
  if (!(x && *x) && !(w && *w)) return true;
  std::string named;
  if (DisplayReachable(named)) return false;
  std::fprintf(stderr,
               "orvalis: the display %s cannot be reached; windows are made without a display, "
               "as with --headless\n",
               named.c_str());
  return true;
}

}  // namespace

int RunOrvalis(int argc, char** argv) {
  const std::string executableName = baseName(argv[0]);
  // Only an executable named orvalis, in any letter case, reads options. Under any other name
  // every word belongs to the packaged script.
  const bool engineName = asciiUpper(fromUtf8(executableName)) == u"ORVALIS";
  StartOptions options;
  if (engineName) {
    options = ParseStartOptions(argc, argv);
  } else {
    for (int i = 1; i < argc; ++i) options.arguments.push_back(argv[i]);
  }
  // The checks run in a fixed order: a missing value, then misuse, then an unknown option. Each
  // prints the usage and exits with 2.
  if (!options.optionWithoutValue.empty()) {
    std::fprintf(stderr, "orvalis: %s needs a value\n\n%s", options.optionWithoutValue.c_str(),
                 UsageText().c_str());
    return 2;
  }
  if (!options.misuse.empty()) {
    std::fprintf(stderr, "orvalis: %s\n\n%s", options.misuse.c_str(), UsageText().c_str());
    return 2;
  }
  if (!options.unknownOption.empty()) {
    std::fprintf(stderr, "orvalis: unknown option %s\n\n%s", options.unknownOption.c_str(),
                 UsageText().c_str());
    return 2;
  }
  // An explicit --text-encoding is applied before anything else. Because textEncoding is then
  // non-empty, the CP932 default chosen later for Windows scripts is skipped.
  if (options.textEncoding == "cp932") SetNewTextFileStyle(TextFileStyle::Cp932CrLf);
  if (options.textEncoding == "utf8") SetNewTextFileStyle(TextFileStyle::Utf8Lf);
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", VersionText().c_str());
    return 0;
  }
  if (options.pack) {
    // packInputs is known to be non-empty here, because an empty list set misuse and returned 2
    // above.
    std::vector<std::string> files(options.packInputs.begin() + 1, options.packInputs.end());
    return PackProgram(options.packInputs[0], files, options.packOutput, stderr);
  }
  if (options.protect || options.restrictionSwitch || options.showSettings) {
    // The settings options run in the order protect, restrict, show. The first non-zero status
    // stops the rest, and no script runs in any case.
    int status = 0;
    if (options.protect) status = SetProtectionOption(*options.protect, stdout, stderr);
    if (status == 0 && options.restrictionSwitch)
      status = SetRestrictionSwitchOption(*options.restrictionSwitch, stdout, stderr);
    if (status == 0 && options.showSettings) status = ShowSettingsOption(stdout, stderr);
    return status;
  }

  // Windows come from the window module, loaded the first time a script needs one, on
  // Qt's offscreen platform when there is no display. Boxes talk on the terminal without
  // a display and are windows with one.
  WindowOptions windowOptions;
  windowOptions.headless = wantsHeadless(options);
  if (char* here = ::getcwd(nullptr, 0)) {
    windowOptions.startFolder = here;
    std::free(here);
  }
  windowOptions.driveFile = options.driveFile;
  // A relative step-file path is made absolute against the folder the program started in.
  if (!windowOptions.driveFile.empty() && windowOptions.driveFile[0] != '/')
    windowOptions.driveFile = windowOptions.startFolder + "/" + windowOptions.driveFile;
  // Windows are possible only when the window module is built and no headless mode applies.
  const bool display = WindowModuleBuilt() && !windowOptions.headless;
  std::unique_ptr<HeadlessUi> ui;
  GnuErrorFormat<HeadlessUi>* gnuHeadless = nullptr;
  GnuErrorFormat<DisplayUi>* gnuDisplay = nullptr;
  // Four choices of interface. The two gnu wrappers are owned by ui; the raw pointers are kept so
  // that attach and showBoxes can be called once the script's name is known.
  if (display && options.gnuErrors)
    ui = std::unique_ptr<HeadlessUi>(gnuDisplay = new GnuErrorFormat<DisplayUi>());
  else if (display)
    ui = std::make_unique<DisplayUi>();
  else if (options.gnuErrors)
    ui = std::unique_ptr<HeadlessUi>(gnuHeadless = new GnuErrorFormat<HeadlessUi>());
  else
    ui = std::make_unique<HeadlessUi>();
  // display is true only in the two branches that build on DisplayUi, which makes this downcast
  // hold.
  if (display && !windowOptions.driveFile.empty())
    static_cast<DisplayUi*>(ui.get())->boxesOnTerminal(true);
  // The window module is loaded on first use with a pointer to windowOptions. That local is
  // declared before the engine, so it outlives the engine.
  if (WindowModuleBuilt())
    ui->setObjectLayer(std::make_unique<LazyObjectLayer>(LoadWindowModule, &windowOptions));
  Orv engine(*ui);
  OpenLibraries(engine);
  if (!options.recordMidi.empty()) RecordMidiTo(options.recordMidi);
  engine.runMode = kEngineFile;
  ConnectRestrictionSettings(engine);

  std::string joined;
  // The script's command line is rebuilt with single spaces, so the words' original quoting and
  // spacing are lost. For example, the words "a.orv" and "x y" become "a.orv x y".
  for (size_t i = 0; i < options.arguments.size(); ++i) {
    if (i) joined += ' ';
    joined += options.arguments[i];
  }
  // Interactive mode skips choosing a script; errors in the gnu format name the source "-i".
  if (options.interactive) {
    if (gnuHeadless) gnuHeadless->attach(&engine, u"-i");
    if (gnuDisplay) gnuDisplay->attach(&engine, u"-i"), gnuDisplay->showBoxes(true);
    engine.GetSetInfo(u"コマンドライン", fromUtf8(joined));
    return RunInteractive(engine, stdin, stdout);
  }

  // The script: text given with -e, standard input ("-"), or a file.
  StartDecision decision = DecideStartMode(fromUtf8(joined), fromUtf8(executableName));
  Text file;
  ScriptSource source;
  Text shownName;  // the script's name in errors and findings
  if (decision.mode == StartMode::Packaged) {
    char self[4096];
    // readlink does not end its result with a zero byte, so only the returned length is used.
    // argv[0] stands in when the link cannot be read.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string executable = n > 0 ? std::string(self, static_cast<size_t>(n)) : argv[0];
    return StartPackagedProgram(engine, executable, fromUtf8(joined));
  }
  // For -e and standard input, the whole joined line is the script's command line.
  if (options.programText) {
    source = ScriptFromBytes(*options.programText);
    shownName = u"-e";
    engine.GetSetInfo(u"コマンドライン", fromUtf8(joined));
  } else if (options.fromStandardInput) {
    source = ReadScriptFromStandardInput();
    shownName = u"-";
    engine.GetSetInfo(u"コマンドライン", fromUtf8(joined));
  } else {
    file = decision.fileName;
    // No file was named. A cancelled dialog ends with status 0. An unavailable dialog falls back
    // to an input box, and end of input or an empty name also ends with 0.
    if (decision.mode == StartMode::Engine && file.empty()) {
      FileDialogResult chosen =
          ui->openFileDialog(u"Orvantaプログラムを指定して実行", u"Orvantaファイル|*.orv|");
      if (chosen.status == FileDialogResult::Cancelled) return 0;
      if (chosen.status == FileDialogResult::Unavailable) {
        auto typed = ui->inputBox(u"Orvantaプログラムファイル名を入力してください。", {}, {});
        if (!typed) return 0;  // end of input ends the program
        file = *typed;
      }
      if (file.empty()) file = chosen.fileName;
      if (file.empty()) return 0;
    } else if (decision.mode == StartMode::Engine && options.arguments.size() > 1 &&
               !isFile(toSystemPath(file)) && isFile(options.arguments[0])) {
      // The words after an existing script file are the script's own command line.
      file = fromUtf8(options.arguments[0]);
      // Example: for the words "a.orv" and "x", the joined "a.orv x" is not a file but "a.orv" is,
      // so the script is "a.orv" and its command line is "x". More than one argument guarantees
      // the space that the +1 skips.
      std::string rest = joined.substr(options.arguments[0].size() + 1);
      engine.GetSetInfo(u"コマンドライン", fromUtf8(rest));
    }
    // A script refused here ends with status 2 before it is read.
    if (RefuseDamagedScript(engine, file)) return 2;
    // A script that cannot be read is said so, rather than run as an empty program.
    std::string problem;
    if (!ReadScriptFile(file, source, problem)) {
      std::fprintf(stderr, "orvalis: %s: スクリプトを読めません (%s)\n", toUtf8(file).c_str(),
                   problem.c_str());
      return 2;
    }
    shownName = file;
  }

  // Findings go to standard error under the shown name. --check then exits without running: 0 when
  // nothing was found, 1 otherwise. -w goes on to run the script.
  if (options.check || options.warnings) {
    const std::vector<CheckFinding> findings = CheckScript(source.program);
    for (const CheckFinding& finding : findings)
      std::fprintf(stderr, "%s\n", FindingLine(finding, shownName).c_str());
    if (options.check) return findings.empty() ? 0 : 1;
  }

  // A script written on Windows (read as CP932) writes the files it makes as it did there,
  // unless the user chose how new text files are written.
  if (source.readAsCp932 && options.textEncoding.empty() && !std::getenv("ORVANTA_TEXT_ENCODING"))
    SetNewTextFileStyle(TextFileStyle::Cp932CrLf);

  if (gnuHeadless) gnuHeadless->attach(&engine, shownName);
  if (gnuDisplay) gnuDisplay->attach(&engine, shownName), gnuDisplay->showBoxes(true);
  // Only a real file passes its name to the run; -e and standard input pass an empty name.
  engine.Run(source.program, 0, options.programText || options.fromStandardInput ? Text() : file,
             0);
  if (!options.recordMidi.empty()) {
    std::string why;
    // A failure to finish the MIDI file gives status 1 even when the script itself reported no
    // error.
    if (!FinishMidiRecording(why)) {
      std::fprintf(stderr, "orvalis: --record-midi: %s\n", why.c_str());
      return 1;
    }
  }
  // Status 1 when the engine reported any error during the run.
  return engine.errorsReported > 0 ? 1 : 0;
}

}  // namespace orv
