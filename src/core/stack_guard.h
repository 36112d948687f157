// Nesting of statements, procedure calls, blocks and evaluation is bounded by the stack
// the thread really has, not by a count: the checks compare the stack pointer with a limit
// that leaves a reserve for reporting the error. Reaching it throws StackExhausted, which
// unwinds the whole run to the place where the run (or an event procedure) began; there
// the error is reported and the run stops. No script, however deep, ends in a signal.
#pragma once

#include <cstdint>

namespace orv {

class Orv;

// Thrown when the stack reserve is reached; caught only by RunGuarded.
struct StackExhausted {};

namespace stack_detail {
// The lowest stack address this thread's runs may reach; 0 while unknown (no check).
extern thread_local constinit uintptr_t limit;
}  // namespace stack_detail

// Finds this thread's stack and its limit; cheap after the first call.
void PrepareStackLimit();

// Throws StackExhausted when the stack is nearly used up. Costs one comparison.
inline void CheckStack() {
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (here < stack_detail::limit) [[unlikely]]
    throw StackExhausted{};
}

}  // namespace orv
