// The exchange of one generation's work with the coordinator: the candidate
// list (one representative per distinct genotype), the phenotype file that
// lists the candidates and the objective file that answers it, one value per
// candidate in the same order.
#pragma once

#include <cstdio>

#include "engine_state.h"

namespace dorn {

// Builds Active and the Status links; false if an individual stays unassigned.
bool PrepareCalcList(EngineState& s);

// "Phenotypes <count>", then one line of NVariabs "%lf " values per candidate.
bool WritePhenots(const EngineState& s, std::FILE* file);

// Replaces the phenotype file; false (old file kept) if it cannot be written.
bool SavePhenots(const EngineState& s, const char* path);

// Reads one objective per candidate into the listed individuals. A missing
// or unreadable number leaves that objective, and the ones after it, as the
// environment file gave them; lines beyond the candidate count are ignored.
void ReadObjectives(EngineState& s, std::FILE* file);

// Names on `err` every candidate whose objective, read from line L of the
// objective file, is infinite or not a number (inf, nan, 1e400), which
// CheckObjectives then counts as a failed evaluation. Returns their number.
int ReportNonFiniteObjectives(const EngineState& s, const char* path, std::FILE* err);

// False when the objective file cannot be opened.
bool ReadOBJ(EngineState& s, const char* path);

// Every duplicate gets the objective of its representative.
void CopyDuplicateObjectives(EngineState& s);

} // namespace dorn
