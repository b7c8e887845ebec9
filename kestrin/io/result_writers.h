// Writers of the solver's result, monitor and post-processing files. Each
// takes its data from the model store at the moment of the call. A file that
// cannot be created is reported once on the console and the run goes on.
#pragma once

#include <cstddef>

namespace kestrin {

// ".CTR": "Increment calculated." and the iteration count of the increment.
void write_control(const char* file_name, long iterations);
// Full report of the model state (numbered ".OUT.DAT" reports and "Errors.txt").
void write_increment_report(const char* file_name);
// Triaxial table: mode 0 recreates the file with its header and writes a line;
// any other mode appends a line. Does nothing when TriaxOut is 0.
void write_triax(const char* file_name, int mode);
// One line per monitored node file and one line of ".LOAD.DISP.TXT".
void write_monitor_files(const char* base_name, int increment);
// The lines of the monitored nodes' files without ".LOAD.DISP.TXT" (a lean
// run), the same text as write_monitor_files writes there. The coordinator
// reads them all: the nodes on the specimen's outer surface give its volume.
void write_monitored_node_files(const char* base_name, int increment);

// A lean run (model.lean_output) writes the same bytes with fewer file
// operations: write_control only notes the count, which write_noted_control
// writes at the end of the stage, and the triaxial table and monitor files
// stay open over the steps until close_kept_files.
void write_noted_control();
void close_kept_files();
// A served run (model.served_output, see driver/serve_mode.h) writes no
// file: the triaxial table, the control file and the monitored nodes' files
// are kept in memory, each the same text as its file would hold after the
// run. start_served_results empties them before a run.
void start_served_results();
// A served monitor line holds the increment and the first pair of the
// file's line, u(act), to the byte: what the coordinator reads.
constexpr int served_monitor_pairs = 1;
struct served_text {
    const char* text;
    std::size_t length;
    bool overflow; // the run wrote more than the store holds: the text is cut short
};
served_text served_table();
served_text served_control();
// The lines of node n's monitor file ("NAME.n.TXT").
served_text served_monitor(int node);

// Nodal results at the end of a stage.
void write_matlab(const char* file_name);
// Gauss-point stresses at the end of the run.
void write_gp_stresses(const char* file_name);
// GiD post-processing results: step 0 writes the header, other steps append a block.
void write_gid(const char* file_name, int step);

} // namespace kestrin
