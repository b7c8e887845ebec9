/*
 * Holds one process-wide plot writer, null until set; each call replaces it.
 */
#include "batch_mode.h"

namespace korvo {

namespace {
PlotWriter plot_writer = nullptr;
}

void set_plot_writer(PlotWriter writer) {
    plot_writer = writer;
}

int run_batch(int, char**) {
    return 2;
}

} // namespace korvo
