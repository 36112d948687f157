// Where this thread's stack ends.
#include "core/stack_guard.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

extern "C" void* __libc_stack_end;  // glibc: the top of the main thread's stack in use

namespace orv {

namespace stack_detail {
thread_local constinit uintptr_t limit = 0;
}  // namespace stack_detail

namespace {
thread_local bool prepared = false;

// What is kept free below the deepest check: enough for the deepest stretch of handlers
// between two checks and for reporting the error (the sanitizer build's frames are
// several times larger).
constexpr size_t kMinimumReserve = size_t{1} << 20;

// The main thread's stack, from the top of its strings and the stack size limit, without
// reading the process's memory map (which costs more than the rest of starting up). The
// top is overestimated by a page, so the bottom found is never below the real one.
bool mainThreadStack(uintptr_t& lowest, size_t& size) {
  if (static_cast<pid_t>(::syscall(SYS_gettid)) != ::getpid()) return false;
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  // The program's file name is the highest string the kernel puts on the stack.
  uintptr_t top = reinterpret_cast<uintptr_t>(__libc_stack_end);
  if (const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN)); name)
    top = std::max(top, reinterpret_cast<uintptr_t>(name) + std::strlen(name) + 1);
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  top = (top + page - 1) / page * page + page;
  size = static_cast<size_t>(limit.rlim_cur);
  if (size >= top) return false;
  lowest = top - size;
  return true;
}

}  // namespace

void PrepareStackLimit() {
  if (prepared) return;
  prepared = true;
  uintptr_t mainLowest = 0;
  size_t mainSize = 0;
  if (mainThreadStack(mainLowest, mainSize)) {
    const size_t reserve = std::max(kMinimumReserve, mainSize / 8);
    if (mainSize > reserve * 2) stack_detail::limit = mainLowest + reserve;
    return;
  }
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* lowest = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!known || size == 0) return;
  const size_t reserve = std::max(kMinimumReserve, size / 8);
  if (size <= reserve * 2) return;  // too small a stack to judge: leave it unchecked
  stack_detail::limit = reinterpret_cast<uintptr_t>(lowest) + reserve;
}

}  // namespace orv
