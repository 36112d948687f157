// Values that are numbers without running anything, read in place on the hottest paths
// (conditions, "抜ける") instead of going through a whole evaluation.
#pragma once

#include "core/engine.h"
#include "core/evaluate.h"
#include "core/variable_store.h"

namespace orv {

// A number as written, or a variable holding a number whose text is its written form:
// true with the number in `out`. False leaves the plan to be evaluated as usual; nothing
// has run meanwhile.
inline bool QuickNumber(Orv& engine, const ValuePlan& plan, double& out) {
  if (plan.kind == ValuePlan::kNumber) {
    out = plan.number;
    return plan.exactNumber;
  }
  if (plan.kind != ValuePlan::kName || plan.callForm) return false;
  const Variable* e = FindCached(engine.locals.get(), engine.globals, plan.nameKey, plan.names);
  return e && e->exactNumber(out);
}

}  // namespace orv
