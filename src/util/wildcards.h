// File-name wildcards as Windows users write them: "*" any run of characters, "?" one
// character, "#" one digit, "[...]" one of a list ("[!...]" none of it, "a-z" a range).
#pragma once

#include "util/text.h"

namespace orv {

// Whether `name` matches `pattern`, character for character (callers fold letter case).
bool MatchesWildcard(TextView name, TextView pattern);
// Whether `pattern` holds any wildcard character.
bool HasWildcard(TextView pattern);

}  // namespace orv
