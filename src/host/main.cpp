// The orvalis executable.
#include <sys/resource.h>

#include <algorithm>
#include <clocale>

#include "host/start.h"

namespace {

// Scripts nest procedure calls, blocks and evaluation as deep as the stack allows (the
// engine checks it and reports the language's error before it runs out). The main
// thread's stack grows on demand up to the soft limit, and the kernel leaves at least
// 128 MB below it for that, so a larger soft limit gives deep scripts room.
void allowDeepNesting() {
  constexpr rlim_t kWanted = rlim_t{64} << 20;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kWanted) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, limit.rlim_max);
  setrlimit(RLIMIT_STACK, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  // Japanese file names and texts need a UTF-8 locale whatever the environment says. Only
  // the character type is set: the other categories of C.UTF-8 are those of the C locale
  // the program starts in, and loading them from their files is a good part of a
  // start-up's system calls.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_ALL, "");
  allowDeepNesting();
  return orv::RunOrvalis(argc, argv);
}
