// Default behaviour shared by every front end.
#include "ui/ui.h"

#include <chrono>
#include <thread>

namespace orv {

void Ui::waitForEvents(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace orv
