// Volumetric strain of the specimen, measured and simulated.
//
// Measured: column 4 of the experimental file, a column that the file's layout
// carries unused, in percent, compression positive.
//
// Simulated: from the monitor file "NAME.<node>.TXT" of the first monitored
// node, which the meshes made by korvo --new-test place at the specimen's
// outer top corner (r, h). Each line holds one increment:
//   "inc: N  u(act).x: ur  u(act).y: uz  ..." (ur radial, uz axial, in m).
// The axis cannot move radially and the base cannot move axially, so the
// corner's displacements are the specimen's change of radius and height, and
// with small strains (compression positive, in percent)
//   eps_a = -uz / h,  eps_r = -ur / r,  eps_v = eps_a + 2 eps_r.
// The triaxial table has one line per increment of the loading stage and one
// for the state before it; they are the last lines of the monitor file, in
// the same order.
//
// When every node on the mesh's outer surface is monitored (the meshes of
// korvo --new-test monitor the outer top corner first, then the other outer
// nodes), the simulated volumetric strain is the specimen's volume change
// instead, from the displacements of those nodes (outline_volume.h): what
// a laboratory measures, and what a specimen that does not deform uniformly
// shows where one corner does not. Their monitor files lie beside the first
// one; the solver appends to them, so their last lines are the run's.
#pragma once

#include "korvo_state.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvo {

constexpr int volumetric_column = 4;

// eps_v [%] from the corner's displacements [m] and the specimen's size [mm].
double volumetric_strain_percent(double radial_m, double axial_m, double height_mm, double radius_mm);

// The corner's (radial, axial) displacements, one pair per monitor line.
// Raises KorvoError naming the file and line.
std::vector<std::pair<double, double>> read_monitor_displacements(const std::string& monitor_path);

// The (radial, axial) displacements of the last `rows` monitor lines, in
// order, read from the end of the file (a monitor file that every run
// appends to grows long). Raises KorvoError naming the file and line, or
// when the file holds fewer lines.
std::vector<std::pair<double, double>> read_last_monitor_displacements(const std::string& monitor_path,
                                                                       int rows);

// eps_v of the last `rows` monitor lines, in order. Raises KorvoError when
// the file holds fewer lines.
std::vector<double> simulated_volumetric_strains(const std::string& monitor_path, int rows, double height_mm,
                                                 double radius_mm);

// Finds the outline of the template's mesh (FEM/NAME.MSH.INP) and which of
// its nodes are monitored (state.Outline), after the template is read.
void find_specimen_outline(KorvoState& state);

// True when there are several monitored nodes and every one after the first
// lies on the specimen's outer surface (they serve its volume change).
bool monitors_follow_outline(const KorvoState& s);

// "" when the volumetric strain comes from the specimen's volume change,
// otherwise the note saying why it comes from the first monitored node and
// what to monitor.
std::string volumetric_strain_note(const KorvoState& state);

// Fills SimulatedVolumetric[1..maxResults] from the monitor files of the
// run whose triaxial table filled Results: `monitor_path` is the first
// monitored node's, the outline nodes' lie beside it.
void read_simulated_volumetric(KorvoState& state, const std::string& monitor_path);

// The same from any source of monitor lines: last_rows(node) gives the
// (radial, axial) displacements of the node's last maxResults lines (the
// first monitored node's, or each outline node's); first_monitor_name
// names the first monitored node's lines in messages.
void fill_simulated_volumetric(
    KorvoState& state, const std::string& first_monitor_name,
    const std::function<std::vector<std::pair<double, double>>(int node)>& last_rows);

// The displacements of the last `rows` lines of a monitor file's text read
// from an open stream (a served answer's); `name` stands for the file in
// messages. Raises KorvoError when it holds fewer lines.
std::vector<std::pair<double, double>> last_monitor_displacements(std::FILE* file, const std::string& name,
                                                                  int rows);

// True when some row of the measured file has a non-zero volumetric strain.
bool carries_volumetric_strain(const KorvoState& state);

// Whether the volumetric option (--volumetric) scores this test's volume
// change: a triaxial test's, not an oedometer test's, whose volumetric
// strain is its axial strain and is scored as that.
bool scores_volumetric(const KorvoState& state, bool volumetric);

// The factor on each volumetric difference in the objective: the measured
// peak deviator over the largest measured |eps_v|, so that a misfit of a
// tenth of the volumetric range weighs as much as a tenth of the peak
// deviator. 0 when the measured file carries no volumetric strain.
double volumetric_weight(const KorvoState& state);

} // namespace korvo
