// Where this thread's stack ends.
#include "core/stack_guard.h"

#include <pthread.h>

#include <algorithm>

namespace orv {

namespace stack_detail {
thread_local uintptr_t limit = 0;
}  // namespace stack_detail

namespace {
thread_local bool prepared = false;

// What is kept free below the deepest check: enough for the deepest stretch of handlers
// between two checks and for reporting the error (the sanitizer build's frames are
// several times larger).
constexpr size_t kMinimumReserve = size_t{1} << 20;
}  // namespace

void PrepareStackLimit() {
  if (prepared) return;
  prepared = true;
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
