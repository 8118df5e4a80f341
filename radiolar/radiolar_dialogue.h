// The texts, limits and start values of the radiolar program's dialogue.
#pragma once

#include "dialogue/dialogue.h"

namespace radiolar {
const Dialogue& dialogue();
}
