// Shutting down, restarting, suspending and logging off: asked of logind through its own
// tools, behind an interface that tests replace so that no test ever reaches the machine.
#pragma once

#include <memory>

#include "util/text.h"

namespace orv {

class Orv;

enum class PowerAction { PowerOff, Reboot, LogOff, ForceLogOff, Suspend };

class PowerControl {
 public:
  virtual ~PowerControl() = default;
  // Hands the action to the system; "" when the system took it, else why it did not.
  virtual Text perform(PowerAction action) = 0;
};

// The control in use: logind (systemctl, loginctl) unless a replacement is set.
PowerControl& CurrentPowerControl();
// Sets a replacement; nullptr goes back to logind.
void SetPowerControl(std::shared_ptr<PowerControl> control);

// The commands' common step: when the restriction of system operations allows it, the
// action is performed, and a refusal by the system is reported as the script's error.
void PerformPowerAction(Orv& engine, PowerAction action);

// Whether the を-argument of such a command names the system ("ウィンドウズ").
bool NamesTheSystem(TextView object);

}  // namespace orv
