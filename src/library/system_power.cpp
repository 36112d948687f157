// Power and session actions through logind's command-line tools, started with an
// argument list; the user's own rights (polkit) decide, and a refusal is reported.
#include "library/system_power.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "core/restrictions.h"
#include "library/system_processes.h"

namespace orv {
namespace {

// --no-ask-password keeps the tools from prompting for a password. An action the user's rights do
// not cover then fails with a non-zero status instead of waiting.
std::vector<std::string> logindCommand(PowerAction action) {
  switch (action) {
    case PowerAction::PowerOff:
      return {"systemctl", "--no-ask-password", "poweroff"};
    case PowerAction::Reboot:
      return {"systemctl", "--no-ask-password", "reboot"};
    case PowerAction::Suspend:
      return {"systemctl", "--no-ask-password", "suspend"};
    case PowerAction::LogOff: {
      // Ends this login session; "self" is the caller's session when the variable is unset.
      const char* session = std::getenv("XDG_SESSION_ID");
      return {"loginctl", "--no-ask-password", "terminate-session",
              session && *session ? session : "self"};
    }
    case PowerAction::ForceLogOff:
      // Every session and process of the user ends, whatever they are doing.
      return {"loginctl", "--no-ask-password", "terminate-user", std::to_string(::getuid())};
  }
  return {};
}

class LogindPowerControl : public PowerControl {
 public:
  Text perform(PowerAction action) override {
    std::vector<std::string> argv = logindCommand(action);
    int status = 0;
    std::string errorOutput;
    // False means the program could not be run at all, so the message is the program name and
    // whatever error text came back.
    if (!RunProgramToEnd(argv, status, errorOutput)) return fromUtf8(argv[0] + ": " + errorOutput);
    if (status == 0) return {};
    // Trailing line ends are stripped. When the tool printed nothing, its status stands in, for
    // example "loginctl terminate-user: exit status 1".
    while (!errorOutput.empty() && (errorOutput.back() == '\n' || errorOutput.back() == '\r'))
      errorOutput.pop_back();
    if (errorOutput.empty()) errorOutput = "exit status " + std::to_string(status);
    return fromUtf8(argv[0] + " " + argv.back() + ": " + errorOutput);
  }
};

// A function-local static is created on first use, so a replacement can be set before any other
// static's initialization depends on it.
std::shared_ptr<PowerControl>& replacement() {
  static std::shared_ptr<PowerControl> control;
  return control;
}

Text actionName(PowerAction action) {
  switch (action) {
    case PowerAction::PowerOff:
      return u"システムの終了";
    case PowerAction::Reboot:
      return u"システムの再起動";
    case PowerAction::LogOff:
      return u"ログオフ";
    case PowerAction::ForceLogOff:
      return u"強制ログオフ";
    case PowerAction::Suspend:
      return u"スタンバイ";
  }
  return {};
}

}  // namespace

PowerControl& CurrentPowerControl() {
  static LogindPowerControl logind;
  // The replacement is checked on every call, so SetPowerControl takes effect on the next action.
  // The logind control lives until the program ends.
  if (replacement()) return *replacement();
  return logind;
}

void SetPowerControl(std::shared_ptr<PowerControl> control) {
  replacement() = std::move(control);
}

bool NamesTheSystem(TextView object) {
  TextView o = trimView(object);
  // After trimming, the bare name and the name in 「」 both count; any other text does not.
  return o == u"ウィンドウズ" || o == u"「ウィンドウズ」";
}

void PerformPowerAction(Orv& engine, PowerAction action) {
  if (!Allowed(engine, kSystemOperations)) return;
  // A refusal is appended after the detail text that names the action.
  Text refusal = CurrentPowerControl().perform(action);
  if (!refusal.empty())
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error,
                ErrorDetailText(ErrorDetail::PowerActionRefused, actionName(action)) + refusal);
}

}  // namespace orv
