#include "library/system.h"

#include "library/families.h"

namespace orv {

void RegisterSystem(Orv& engine) {
  // Rows are bound here as the family is built; until then they report error 999.
  (void)engine;
}

}  // namespace orv
