#include "library/declarations.h"

#include "library/families.h"

namespace orv {

void RegisterDeclarations(Orv& engine) {
  // Rows are bound here as the family is built; until then they report error 999.
  (void)engine;
}

}  // namespace orv
