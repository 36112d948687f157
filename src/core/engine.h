// The engine object: runs programs and single statements, is stopped, paused and
// inspected by a host, and raises four events to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <typeindex>
#include <unordered_map>

#include "core/dictionary.h"
#include "core/errors.h"
#include "core/procedures.h"
#include "core/statement.h"
#include "core/variable_store.h"
#include "ui/ui.h"
#include "util/serialize.h"

namespace orv {

struct ValuePlan;
class PlanCache;
struct ConditionCaches;

enum EngineStatus : int { kRunning = 0, kReady = 1, kPaused = 2, kStoppedFromErrorBox = 3 };

// How the program was started.
enum RunMode : int { kNoHost = 0, kDebugHost = 1, kEngineFile = 2, kPackaged = 3 };

class Orv {
 public:
  explicit Orv(Ui& ui);
  ~Orv();
  Orv(const Orv&) = delete;
  Orv& operator=(const Orv&) = delete;

  // ---- public members, for the start procedure and for hosting editors ----
  void DoPause();
  void DoStop();
  int GetErrLine() const;
  Text GetErrWord() const;
  int GetStatus() const { return status; }
  Text GetFunc(const Text& text);
  Text GetObjName(ObjectId object);
  Text GetForEditor(int flag);
  void Run(const Text& program, int32_t flag, const Text& fileName, int16_t bPreserve);
  void RunComnd(const Text& statement);
  void RunFile(const Text& fileName, int32_t flag, int16_t bPreserve);
  Text GetSetInfo(const Text& infoKind, const Text& naiyou);
  // The hosting editor hands over its window and its debugger (opaque to the engine).
  void SetObj(const void* hostWindow);
  void SetDebugObj(const void* debugger);
  void SetStopLine(std::vector<bool> stopLines) { breakpoints = std::move(stopLines); }
  Text ErrMessage(const Text& msg, int errNum, MsgIcon icon, const Text& prg);

  // ---- events raised to the host ----
  std::function<void(Text& reply, const Text& name)> QueryHost;
  std::function<void(bool& cancel, const Text& value, double number, const Text& evaluated,
                     const Text& name)>
      NotifyHostValue;
  std::function<void(bool& cancel, const Text& text, const Text& name)> NotifyHost;
  std::function<void(bool& cancel, const Text& text, const Text& name)> NotifyHostEx;

  // Raises NotifyHost; "True" when the host did not cancel, "False" when it did.
  Text raiseNotifyHost(const Text& text, const Text& name);
  // Raises QueryHost; a reply "True" becomes "{no}".
  Text raiseQueryHost(const Text& name);

  // ---- engine state, shared with the core's modules and the handlers ----
  Ui& ui;
  ProgramState state;
  Dictionary commands;
  Dictionary functions;
  Dictionary properties;
  ProcedureIndex procedures;
  VariableStore globals;
  std::unique_ptr<VariableStore> locals;  // installed while a procedure with parameters runs
  // Emptied stores of finished calls, ready for the next call.
  std::vector<std::unique_ptr<VariableStore>> spareStores;
  ErrorRecord error;
  int status = kReady;
  int runMode = kNoHost;
  ScriptValue TheAnswer;
  NumberStore numberStore;
  // Named constants active while a message table's keys are evaluated.
  const std::unordered_map<Text, Text>* namedConstants = nullptr;
  std::unique_ptr<PlanCache> plans;
  std::unique_ptr<ConditionCaches> conditionCaches;
  // Statements built at run time (one-line bodies, "。" parts, RunComnd) are classified
  // once per text, as classification depends on the text alone; their resolution is kept
  // while the command dictionary and the procedure index stay as they were.
  struct RuntimeStatement {
    StatementRecord prototype;
    StatementRecord resolved;  // the record as its handler first received it
    bool hasResolved = false;
    ResolutionStamp stamp;
  };
  std::unordered_map<Text, RuntimeStatement> classified;
  // Longer texts are not kept in the caches of texts met at run time: a chain of one-line
  // statements, each the rest of the one before, would keep a copy of every suffix.
  static constexpr size_t kMaxCachedTextLength = 4096;
  RuntimeStatement* resolving = nullptr;  // where executeCommand keeps its resolution
  int runtimeNesting = 0;
  // Partial lookups of command words, valid while the command dictionary keeps its keys.
  std::unordered_map<Text, xxCmdData*> partialMatches;
  uint64_t partialMatchesFor = UINT64_MAX;

  Text title = u"Orvanta";
  Text mainFilePath;
  Text commandLine;
  bool hostRunning = false;
  bool advancedErrorMessages = false;
  bool eventProcessingFlag = false;
  bool hostWindowSet = false;
  std::vector<bool> breakpoints{false};
  Text progressProcedure;  // the procedure named by "処理状況"
  int lastProgressPercent = -1;
  Text platformError;                     // description of the most recent platform error ("%d")
  long errorsReported = 0;                // script errors reported during this process
  bool overflowRaised = false;            // a function handler met a number too large for it
  Text callingFunction;                   // the function the dispatcher is calling
  ObjectId currentObject = kNoObject;  // the object "この" means
  ObjectId lastCreated = kNoObject;    // the object "その" means
  ObjectId savedThis = kNoObject;      // "この" before the last "について"
  std::mt19937 random;

  // Restrictions: the categories the user's protection setting marks (bits 0 to 3, only
  // ever added) and the switch that turns some operations into no-ops. Both settings
  // are read at every Run through `readRestrictionSettings`, which the host sets to read
  // the user's settings store (the protection setting, then the switch; "" and "!" when
  // there is no store).
  unsigned restrictedCategories = 0;
  bool restrictedSwitch = false;
  std::function<std::pair<Text, Text>()> readRestrictionSettings;

  Text startupText;  // "起動時設定"

  // "終了" with an argument hands it here: the system library shuts the machine down when
  // the argument names it. The core knows nothing of power actions.
  std::function<void(Orv&, const Text& object)> endTheSystem;

  // State that a later layer keeps per engine (media settings, dropped files, plug-in
  // kinds): made on first use, and reset with the rest of the run state at every fresh run.
  struct ModuleState {
    virtual ~ModuleState() = default;
    virtual void resetForRun(Orv& engine) { (void)engine; }
  };
  template <class T>
  T& moduleState() {
    std::unique_ptr<ModuleState>& slot = moduleStates_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<T>();
    return static_cast<T&>(*slot);
  }

  // Reports progress to the progress procedure (current, total).
  void reportProgress(double current, double total);
  // Sources of events beside the window layer (the message channel between programs): the
  // source is polled whenever window messages are delivered, and while it is present a
  // wait for events goes on. The run's teardown closes it.
  struct EventSource {
    virtual ~EventSource() = default;
    virtual void poll(Orv& engine) = 0;
  };
  std::shared_ptr<EventSource> messageChannel;

  // Pending window messages are delivered once, and the message channel is polled.
  void deliverEvents() {
    ui.processEvents();
    if (!messageChannel) return;
    // Held by a copy: the receiving procedure may reopen or close the channel.
    auto channel = messageChannel;
    channel->poll(*this);
  }
  // What a command statement's resolution depends on now (see ResolutionStamp).
  ResolutionStamp resolutionStamp() const {
    return {commands.keysChanged(), procedures.generation()};
  }

  // Whether anything could ever deliver an event to a wait.
  bool hasEventSources() const { return messageChannel != nullptr || ui.hasEventSources(); }

 private:
  friend class RunLevel;
  std::unordered_map<std::type_index, std::unique_ptr<ModuleState>> moduleStates_;
  int runLevels_ = 0;             // Run and RunComnd calls in progress
  bool teardownPending_ = false;  // DoStop came while a run was in progress
  void freshRunReset();
  void teardown();
};

// A run context of its own for a procedure call, an event procedure, "実行", "日本語処理"
// or a statement run for the host: the caller's position, exit and jump flags, error mode
// and the objects "この" and "その" are kept aside and put back however the nested run
// ends. The nested run starts with every flag clear. A stopped run keeps the position it
// stopped at, so that the error location and GetErrLine name it.
class NestedRun {
 public:
  explicit NestedRun(Orv& engine);
  ~NestedRun();
  NestedRun(const NestedRun&) = delete;
  NestedRun& operator=(const NestedRun&) = delete;

  // Runs `body` in this context. An exception leaving it (the stack running out) keeps
  // the position it was thrown at, as a stopped run does; asking for this here costs
  // nothing while no exception is thrown, which matters for every procedure call.
  template <class Body>
  void run(Body&& body) {
    try {
      body();
    } catch (...) {
      unwinding_ = true;
      throw;
    }
  }

 private:
  Orv& engine_;
  bool unwinding_ = false;
  RunContext saved_;
  int savedErrorMode_;
  ObjectId savedThis_;
  ObjectId savedThat_;
};

// Inline: a procedure call makes one.
inline NestedRun::NestedRun(Orv& engine)
    : engine_(engine),
      saved_(engine.state),
      savedErrorMode_(engine.error.mode),
      savedThis_(engine.currentObject),
      savedThat_(engine.lastCreated) {
  RunContext& context = engine.state;
  context.jumpPending = context.exitProcedure = context.exitLoop = context.exitBlock = false;
}

inline NestedRun::~NestedRun() {
  ProgramState& st = engine_.state;
  const long stoppedUnit = st.currentUnit, stoppedLine = st.currentLine;
  static_cast<RunContext&>(st) = saved_;
  // A stopped run, or one unwinding because the stack ran out, names where it ended.
  if (st.stop || unwinding_) {
    st.currentUnit = stoppedUnit;
    st.currentLine = stoppedLine;
  }
  engine_.error.mode = savedErrorMode_;
  engine_.currentObject = savedThis_;
  engine_.lastCreated = savedThat_;
}

// Runs `body` where a run or an event procedure begins: a stack that runs out inside it
// stops the run with the language's error instead of ending the process.
void RunGuarded(Orv& engine, const std::function<void()>& body);

// The current record of the current unit (the statement being executed), or nullptr.
StatementRecord* currentRecord(Orv& engine);

// The file name shown in error locations: the current unit's, else the main file's.
Text currentFileName(Orv& engine);

}  // namespace orv
