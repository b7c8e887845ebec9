// Writers of the solver's result, monitor and post-processing files. Each
// takes its data from the model store at the moment of the call. A file that
// cannot be created is reported once on the console and the run goes on.
#pragma once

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
// Nodal results at the end of a stage.
void write_matlab(const char* file_name);
// Gauss-point stresses at the end of the run.
void write_gp_stresses(const char* file_name);
// GiD post-processing results: step 0 writes the header, other steps append a block.
void write_gid(const char* file_name, int step);

} // namespace kestrin
