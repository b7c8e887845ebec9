// Files of the loading stage of a two-stage run: nodal forces (".LOAD.INP")
// and prescribed displacements (".DISP.INP"). Both are a count K followed by
// K records "node value_r value_z".
#pragma once

namespace kestrin {

enum second_stage_status : int {
    stage_file_ok = 0,
    stage_file_missing = 1,    // cannot be opened: the stage runs without it
    stage_file_bad_node = 2,   // a node number outside the mesh
    stage_file_table_full = 3, // constraint table overflow (".DISP.INP")
    stage_file_unreadable = 4, // a record missing or not a number (NaN; an infinite force)
};

// A loads file may go on after its records with the stage's loading path
// (model_store.h): a line "PATH", the number of segments N (at most
// max_path_segments), then N pairs "end factor" with ends rising above 0 and
// finite factors other than 0. A file without it loads monotonically.
//
// Adds every record's forces to f_act with add_nodal_force and sets the path. With apply false
// the file is only checked and the store is left untouched. Nothing is applied
// unless the whole file is usable; read_problem() tells why not.
int read_loads(const char* file_name, bool apply = true);

// Appends every record to the constraint table after the mesh's own
// constraints; the same checking rules as read_loads, plus the table's capacity.
int read_prescribed_displacements(const char* file_name, bool apply = true);

// A server reads both files once for all its runs: once keeping is on, the
// first reading of each file keeps its records, status and problem, and
// every later call with the same file name uses them without opening it.
void keep_second_stage_files(bool keep);

} // namespace kestrin
