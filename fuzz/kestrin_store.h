// The solver's store as each fuzz input should find it: restored from a copy
// taken once, so one input's leftovers never change how the next is read.
#pragma once

namespace fuzz {

enum class KestrinStage {
    empty,      // as at start-up
    main_input, // the drained example's main input and bitmap read
    mesh,       // ... and its mesh
};

// Puts the store back to the stage (built from the example on the first call).
void restore_kestrin_store(KestrinStage stage);

} // namespace fuzz
