// The texts, limits and start values of the biomorph program's dialogue.
#pragma once

#include "dialogue/dialogue.h"

namespace biomorph {
const Dialogue& dialogue();
}
