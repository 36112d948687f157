#include "library/files.h"

#include "library/families.h"

namespace orv {

void RegisterFiles(Orv& engine) {
  // Rows are bound here as the family is built; until then they report error 999.
  (void)engine;
}

}  // namespace orv
