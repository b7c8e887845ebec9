// Pieces shared by the Newton-Raphson and viscoplastic procedures of a
// calculation stage: the load of a step, the elastic displacement estimate,
// the error measure, the failure messages, the per-step outputs and the end
// of a stage.
#pragma once

#include "solve/gauss_point_state.h"

namespace kestrin {

// Forms the elastic stiffness, keeps in f_pre the load equivalent of the
// prescribed displacement values, and inverts Km, with the console lines
// of the stage's preparation under the given procedure title. A singular
// matrix prints inversion_error and returns KmINVERSE's exit code.
int prepare_elastic_inverse(const char* title, const char* inversion_error);

// Adds the free components of f_step to f_ext and leaves them in f_act,
// plus prescribed_share x f_pre (the load equivalent of the prescribed
// displacements). Uses f_int as scratch.
void apply_step_load(double prescribed_share);

// Share of the prescribed displacement values that a step of the current
// size applies: dLoad / the step size with which the stage started.
double prescribed_share(double stage_step);

// The same times the loading path's factor of the step that has just
// begun (model.load_factor already advanced); when the factor changes from
// the previous step's, the step load f_step changes with it, so a path
// segment of factor -1 unloads by the steps that loaded.
double path_step_share(double stage_step);

// Takes the load of the current step back out of f_ext (step halving).
void take_back_step_load();

// First iteration of a Newton-Raphson step: u_ela follows one elastic step
// (du_ela) per step; a step repeated after a halving subtracts the halved
// du_ela again, so the estimate moves by the change of the step size.
void update_elastic_estimate();

// Norm of everything applied: f_ext and the free components of the cell
// pressure f_cons that holds the initial stress.
double applied_load_norm();

// f_act += free components of (f_cons - f_int): with f_act holding f_ext,
// the out-of-balance force of the stresses whose internal forces f_int has.
void add_out_of_balance_forces();

// Residual norm relative to the applied load. Without applied load (a stage
// driven by prescribed displacements) the norm of the internal forces, the
// support reactions included, is the scale; with neither the error is the
// residual norm itself (zero).
double relative_error(double residual_norm, double load_norm);

// Failure criteria after a step; each prints its message when met.
bool violation_criterion(point_counts counts);
bool collapse_criterion(double error);

// Another step follows while LoadEnd - dLoad/6 > lambda (a sixth of a step
// absorbs the rounding of the repeated additions).
bool more_steps();

// The files written after an accepted step, in their order. The triaxial
// line and the monitor files with true internal forces belong to the
// viscoplastic procedure, whose f_int holds relaxation loads.
enum class step_outputs { newton_raphson, viscoplastic };
void write_step_outputs(step_outputs kind);

// Free internal forces less f_ext into f_act (the stage's final forces),
// nodal results, and the three total lines; "Total error" is the
// out-of-balance force against f_ext and the cell pressure f_cons, relative
// to them.
void finish_stage();

// "%E" as the system's files and console show it (three-digit exponent).
void print_e3(double value);

} // namespace kestrin
