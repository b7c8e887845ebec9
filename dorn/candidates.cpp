/*
 * Groups individuals with equal genes under one representative, writes the representatives'
 * phenotypes, and later reads their objectives back by position. Active holds the representatives'
 * population indices, and Status ties an individual to its representative. The list written by one
 * run is answered in the next, which first restores Active and Status from the environment file.
 * Objectives must therefore be read and copied to the duplicates before breeding and a new
 * PrepareCalcList replace those links.
 */
#include "candidates.h"

#include <cmath>

#include "genotype.h"
#include "replacement_file.h"
#include "text_out.h"
#include "text_scanner.h"

namespace dorn {

// Expects Status to equal PopSize for individuals still to be placed; that value can't be an index
// below PopSize. With PopSize 4 and genotypes A B A B, Status becomes 0 1 0 1 and Active holds 0,
// 1.
bool PrepareCalcList(EngineState& s) {
    const int pop_size = s.params.PopSize;
    const u8 unassigned = s.params.PopSize;
    s.ActiveCount = 0;
    for (int i = 0; i < pop_size; ++i) {
        if (s.pop[i].Status != unassigned) continue;
        s.pop[i].Status = static_cast<u8>(i);
        s.Active[s.ActiveCount++] = static_cast<u8>(i);
        for (int j = i + 1; j < pop_size; ++j) {
            if (s.pop[j].Status == unassigned && SameGenes(s.pop[i], s.pop[j], s.LChrom)) {
                s.pop[j].Status = static_cast<u8>(i);
            }
        }
    }
    for (int i = 0; i < pop_size; ++i) {
        if (s.pop[i].Status == unassigned) return false;
    }
    return true;
}

bool WritePhenots(const EngineState& s, std::FILE* file) {
    {
        // The inner block ends the writer's lifetime before ferror looks at the stream, so output
        // made by its destructor is covered too.
        TextOut out(file);
        out.put("Phenotypes ");
        out.put_unsigned(static_cast<unsigned short>(s.ActiveCount));
        out.put('\n');
        for (int k = 0; k < s.ActiveCount; ++k) {
            const Individual& x = s.pop[s.Active[k]];
            for (int v = 0; v < s.params.NVariabs; ++v) {
                out.put_fixed(x.phenotype[v]);
                out.put(' ');
            }
            out.put('\n');
        }
    }
    return std::ferror(file) == 0;
}

bool SavePhenots(const EngineState& s, const char* path) {
    ReplacementFile out;
    if (!BeginReplacement(out, path)) {
        AbandonReplacement(out);
        return false;
    }
    WritePhenots(s, out.file);
    return CommitReplacement(out);
}

void ReadObjectives(EngineState& s, std::FILE* file) {
    for (int k = 0; k < s.ActiveCount; ++k) s.objective_line[k] = 0;
    textio::TextScanner in(file);
    for (int k = 0; k < s.ActiveCount; ++k) {
        double value = 0.0;
        in.skip_blanks();
        // Taken after the blanks are skipped, so it is the line of the number itself, not of the
        // previous one's end.
        const int line = in.line();
        // Like "%lf", an unreadable token stops every later read as well.
        if (in.read_double(value) != textio::Scan::ok) return;
        s.pop[s.Active[k]].Objective = value;
        s.objective_line[k] = line;
    }
}

bool ReadOBJ(EngineState& s, const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    ReadObjectives(s, file);
    std::fclose(file);
    return true;
}

int ReportNonFiniteObjectives(const EngineState& s, const char* path, std::FILE* err) {
    int count = 0;
    for (int k = 0; k < s.ActiveCount; ++k) {
        const double value = s.pop[s.Active[k]].Objective;
        if (std::isfinite(value) || s.objective_line[k] == 0) continue;
        std::fprintf(err,
                     "dorn: %s: line %d: objective %g is not finite; counted as a failed evaluation (0)\n",
                     path, s.objective_line[k], value);
        ++count;
    }
    return count;
}

void CopyDuplicateObjectives(EngineState& s) {
    for (int k = 0; k < s.ActiveCount; ++k) {
        const int a = s.Active[k];
        for (int j = 0; j < s.params.PopSize; ++j) {
            if (j != a && s.pop[j].Status == a) s.pop[j].Objective = s.pop[a].Objective;
        }
    }
}

} // namespace dorn
