/*
 * Saves the engine's state as labelled text and loads it again. The format is purely positional:
 * the reader skips labels without comparing them, so a field added, removed or moved in
 * WriteEnvironment needs the same change in ReadEnvironmentFrom. Several lengths are not in the
 * file beside their data but come from NVariabs, ActualPopSize and LChrom, which is why the
 * parameters must be loaded before reading. Counts read from the file are checked before they
 * bound a loop.
 */
#include "environment_file.h"

#include <cmath>

#include "replacement_file.h"
#include "text_scanner.h"

namespace dorn {

namespace {

using textio::TextScanner;
using us = unsigned short; // "%hu" takes an unsigned short

// " %hu": a 16-bit integer kept as its low byte; unreadable leaves the field.
void ReadByte(TextScanner& in, u8& field) {
    // Read into a local first, so that a failed read cannot disturb the field. Keeping the low
    // byte turns 256 into 0 and 300 into 44.
    long long value = 0;
    if (in.read_integer(value) == textio::Scan::ok) field = static_cast<u8>(value & 0xff);
}

// The label is dropped unread, which works because names such as "Status(3)" contain no blank and
// count as one word.
void ReadLabelledByte(TextScanner& in, u8& field) {
    in.skip_word();
    ReadByte(in, field);
}

void ReadLabelledReal(TextScanner& in, double& field) {
    in.skip_word();
    double value = 0.0;
    if (in.read_double(value) == textio::Scan::ok) field = value;
}

} // namespace

// Uses ActualPopSize, LChrom and ActiveCount as loop bounds and writes each of them ahead of the
// data it measures, so that the reader knows the length in time.
void WriteEnvironment(const EngineState& s, std::FILE* f) {
    std::fprintf(f, "IterGA %hu\n", us{s.IterGA});
    std::fprintf(f, "ActualPopSize %hu\n", us{s.ActualPopSize});
    std::fprintf(f, "LChrom %hu\n", us{s.LChrom});
    std::fprintf(f, "HCcounter %hu\n", us{s.HCcounter});
    std::fprintf(f, "DImpact %hu\n", us{s.DImpact});
    std::fprintf(f, "DIauto %hu\n", us{s.DIauto});
    std::fprintf(f, "BestObjective %lf\n", s.BestObjective);
    for (int i = 0; i < s.params.NVariabs; ++i) {
        const Variable& v = s.var[i];
        const us n = static_cast<us>(i);
        std::fprintf(f, "StartPos(%hu) %hu\n", n, us{v.StartPos});
        std::fprintf(f, "XLmin(%hu) %lf\n", n, v.XLmin);
        std::fprintf(f, "XLmax(%hu) %lf\n", n, v.XLmax);
        std::fprintf(f, "LimitMin(%hu) %lf\n", n, v.LimitMin);
        std::fprintf(f, "LimitMax(%hu) %lf\n", n, v.LimitMax);
        std::fprintf(f, "Center(%hu) %lf\n", n, v.Center);
        std::fprintf(f, "Radius(%hu) %lf\n", n, v.Radius);
    }
    for (int j = 0; j < s.ActualPopSize; ++j) {
        const Individual& x = s.pop[j];
        const us n = static_cast<us>(j);
        std::fprintf(f, "Status(%hu) %hu\n", n, us{x.Status});
        std::fprintf(f, "Telomer(%hu) %hu\n", n, us{x.Telomer});
        std::fprintf(f, "Parents(%hu) %hu %hu\n", n, us{x.Parents[0]}, us{x.Parents[1]});
        std::fprintf(f, "XPoints(%hu) ", n);
        // All five places are written even when fewer crossover points are in use, since the
        // reader always consumes max_cross_points values.
        for (int k = 0; k < max_cross_points; ++k) std::fprintf(f, "%hu ", us{x.XPoints[k]});
        std::fputc('\n', f);
        std::fprintf(f, "Objective(%hu) %lf\n", n, x.Objective);
        std::fprintf(f, "Fitness(%hu) %lf\n", n, x.Fitness);
        for (int i = 0; i < s.params.NVariabs; ++i) {
            std::fprintf(f, "Phenotype(%hu)(%hu) %lf\n", n, static_cast<us>(i), x.phenotype[i]);
        }
        std::fprintf(f, "Genotype(%hu) ", n);
        for (int k = 0; k < s.LChrom; ++k) std::fprintf(f, "%hu ", us{x.genotype[k]});
        std::fputc('\n', f);
    }
    // The list has to be kept because the objective file carries no indices: in the next run its
    // value k belongs to the individual in Active[k].
    std::fprintf(f, "Active %hu \n", us{s.ActiveCount});
    for (int k = 0; k < s.ActiveCount; ++k) std::fprintf(f, "%hu\n", us{s.Active[k]});
}

// WriteEnvironment reports no errors itself, so success or failure of the save is decided by
// CommitReplacement.
bool SaveEnvironment(const EngineState& s, const char* path) {
    ReplacementFile out;
    if (!BeginReplacement(out, path)) {
        AbandonReplacement(out);
        return false;
    }
    WriteEnvironment(s, out.file);
    return CommitReplacement(out);
}

// Fills s as it goes, so after "damaged" the state is a mixture of old and new values and must not
// be used; the driver ends the run there. A number that cannot be read is not damage in itself:
// the field keeps what InitRun or the cleared state gave it, and the checks then judge that value.
EnvironmentResult ReadEnvironmentFrom(EngineState& s, std::FILE* file, const char* name, Diagnostic& why) {
    TextScanner in(file);
    ReadLabelledByte(in, s.IterGA);
    ReadLabelledByte(in, s.ActualPopSize);
    ReadLabelledByte(in, s.LChrom);
    ReadLabelledByte(in, s.HCcounter);
    ReadLabelledByte(in, s.DImpact);
    ReadLabelledByte(in, s.DIauto);
    ReadLabelledReal(in, s.BestObjective);
    // The layout comes from the environment; a parameter file whose bits add
    // up to another length belongs to another identification.
    int bits = 0;
    // Summed as int because an 8-bit sum would wrap: 300 bits would look like 44 and could match a
    // wrong LChrom. The match also keeps the gene loop below within genotype_capacity, as LChrom
    // cannot exceed 255.
    for (int i = 0; i < s.params.NVariabs; ++i) bits += s.var[i].Bits;
    if (s.LChrom != bits) {
        why.set("%s: LChrom %d does not match the %d bits of the GA parameter file", name, s.LChrom, bits);
        return EnvironmentResult::damaged;
    }
    // A byte can hold up to 255 while pop has 100 places, so this must come before the loop over
    // individuals.
    if (s.ActualPopSize > max_population) {
        why.set("%s: ActualPopSize %d is above %d", name, s.ActualPopSize, max_population);
        return EnvironmentResult::damaged;
    }
    for (int i = 0; i < s.params.NVariabs; ++i) {
        Variable& v = s.var[i];
        ReadLabelledByte(in, v.StartPos);
        ReadLabelledReal(in, v.XLmin);
        ReadLabelledReal(in, v.XLmax);
        ReadLabelledReal(in, v.LimitMin);
        ReadLabelledReal(in, v.LimitMax);
        ReadLabelledReal(in, v.Center);
        ReadLabelledReal(in, v.Radius);
        // Decoding and window moves address genes StartPos .. StartPos + Bits - 1.
        // The window decodes every genotype into a phenotype: an end, limit,
        // centre or radius that is not a finite number makes every candidate
        // of the variable NaN or infinite.
        if (!std::isfinite(v.XLmin) || !std::isfinite(v.XLmax) || !std::isfinite(v.LimitMin) ||
            !std::isfinite(v.LimitMax) || !std::isfinite(v.Center) || !std::isfinite(v.Radius)) {
            why.set(
                "%s: the window of variable %d (XLmin, XLmax, LimitMin, LimitMax, Center, Radius) holds a "
                "value that is not a finite number",
                name, i);
            return EnvironmentResult::damaged;
        }
        // The sum is computed as int and cannot wrap. StartPos 248 with 8 bits ends exactly at 256
        // and is accepted; 250 with 8 bits gives 258 and is refused.
        if (v.StartPos + v.Bits > genotype_capacity) {
            why.set("%s: StartPos(%d) %d with %d bits lies beyond the chromosome", name, i, v.StartPos,
                    v.Bits);
            return EnvironmentResult::damaged;
        }
    }
    for (int j = 0; j < s.ActualPopSize; ++j) {
        Individual& x = s.pop[j];
        ReadLabelledByte(in, x.Status);
        ReadLabelledByte(in, x.Telomer);
        ReadLabelledByte(in, x.Parents[0]);
        ReadByte(in, x.Parents[1]);
        // The XPoints label is skipped on its own so that the five values after it can share one
        // loop; the genotype line below works the same way.
        in.skip_word();
        for (int k = 0; k < max_cross_points; ++k) ReadByte(in, x.XPoints[k]);
        ReadLabelledReal(in, x.Objective);
        ReadLabelledReal(in, x.Fitness);
        for (int i = 0; i < s.params.NVariabs; ++i) ReadLabelledReal(in, x.phenotype[i]);
        in.skip_word();
        for (int k = 0; k < s.LChrom; ++k) ReadByte(in, x.genotype[k]);
    }
    ReadLabelledByte(in, s.ActiveCount);
    // Checked before the loop, which would otherwise write past the end of Active.
    if (s.ActiveCount > max_population) {
        why.set("%s: the candidate list holds %d entries, more than %d", name, s.ActiveCount, max_population);
        return EnvironmentResult::damaged;
    }
    for (int k = 0; k < s.ActiveCount; ++k) {
        ReadByte(in, s.Active[k]);
        // Later steps use the entry directly as an index into pop, so 99 is the highest value
        // accepted.
        if (s.Active[k] >= max_population) {
            why.set("%s: candidate %d names individual %d, beyond %d", name, k, s.Active[k],
                    max_population - 1);
            return EnvironmentResult::damaged;
        }
    }
    return EnvironmentResult::ok;
}

// A file that cannot be opened leaves s untouched, unlike a damaged one. The file is closed before
// the result is returned, whichever way the reading ended.
EnvironmentResult ReadEnvironment(EngineState& s, const char* path, Diagnostic& why) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        why.set("%s: cannot open the environment file", path);
        return EnvironmentResult::cannot_open;
    }
    const EnvironmentResult result = ReadEnvironmentFrom(s, file, path, why);
    std::fclose(file);
    return result;
}

} // namespace dorn
