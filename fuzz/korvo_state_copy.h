// The coordinator's state for the fuzz targets: one large object (the
// measured and simulated tables), put back to a fixed start for every input.
#pragma once

#include "korvo_state.h"

namespace fuzz {

// The state as a new coordinator has it, or, with measured true, after the
// synthetic measured test of measured_test_text() has been read.
korvo::KorvoState& fresh_korvo_state(bool measured = false);

} // namespace fuzz
