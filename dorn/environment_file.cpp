/*
 * Stores the engine state as labelled text and restores it in the next run. The reader skips
 * labels without comparing them, so position alone decides which field a number reaches: any
 * change to the order or the number of words in WriteEnvironment needs the same change in
 * ReadEnvironmentFrom. The loops on both sides run on counts from the state, of which NVariabs
 * comes from the parameters and the others from the file itself. The parameters must therefore be
 * loaded before reading, and the counts are checked before they bound an array access.
 */
#include "environment_file.h"

#include <cmath>

#include "replacement_file.h"
#include "text_out.h"
#include "text_scanner.h"

namespace dorn {

namespace {

using textio::TextScanner;
using us = unsigned short; // "%hu" takes an unsigned short

// " %hu": a 16-bit integer kept as its low byte; unreadable leaves the field.
void ReadByte(TextScanner& in, u8& field) {
    // The number is read at full width before it is cut down: 300 gives 44 and -1 gives 255.
    long long value = 0;
    if (in.read_integer(value) == textio::Scan::ok) field = static_cast<u8>(value & 0xff);
}

// A label such as "StartPos(2)" contains no blank, so one skipped word passes over both the name
// and its index.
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

// Only ActualPopSize individuals and NVariabs variables are written, not the whole arrays.
// NVariabs itself isn't stored, so the run that reads the file must have the same value in its
// parameters or the fields shift.
void WriteEnvironment(const EngineState& s, std::FILE* f) {
    TextOut out(f);
    // "LABEL %hu\n" and "LABEL %lf\n".
    const auto counter = [&out](const char* label, unsigned short value) {
        out.put(label);
        out.put_unsigned(value);
        out.put('\n');
    };
    const auto real = [&out](const char* label, double value) {
        out.put(label);
        out.put_fixed(value);
        out.put('\n');
    };
    // "LABEL(%hu) " with the index.
    const auto indexed = [&out](const char* label, int index) {
        out.put(label);
        out.put('(');
        out.put_unsigned(static_cast<us>(index));
        out.put(") ");
    };
    counter("IterGA ", us{s.IterGA});
    counter("ActualPopSize ", us{s.ActualPopSize});
    counter("LChrom ", us{s.LChrom});
    counter("HCcounter ", us{s.HCcounter});
    counter("DImpact ", us{s.DImpact});
    counter("DIauto ", us{s.DIauto});
    real("BestObjective ", s.BestObjective);
    for (int i = 0; i < s.params.NVariabs; ++i) {
        const Variable& v = s.var[i];
        indexed("StartPos", i);
        // The empty label lets the value finish the line that indexed began: variable 2 starting
        // at gene 16 gives "StartPos(2) 16".
        counter("", us{v.StartPos});
        indexed("XLmin", i);
        real("", v.XLmin);
        indexed("XLmax", i);
        real("", v.XLmax);
        indexed("LimitMin", i);
        real("", v.LimitMin);
        indexed("LimitMax", i);
        real("", v.LimitMax);
        indexed("Center", i);
        real("", v.Center);
        indexed("Radius", i);
        real("", v.Radius);
    }
    for (int j = 0; j < s.ActualPopSize; ++j) {
        const Individual& x = s.pop[j];
        indexed("Status", j);
        counter("", us{x.Status});
        indexed("Telomer", j);
        counter("", us{x.Telomer});
        // One label covers both parents, which is why the reader skips a word for the first and
        // none for the second.
        indexed("Parents", j);
        out.put_unsigned(us{x.Parents[0]});
        out.put(' ');
        counter("", us{x.Parents[1]});
        indexed("XPoints", j);
        for (int k = 0; k < max_cross_points; ++k) {
            out.put_unsigned(us{x.XPoints[k]});
            out.put(' ');
        }
        out.put('\n');
        indexed("Objective", j);
        real("", x.Objective);
        indexed("Fitness", j);
        real("", x.Fitness);
        for (int i = 0; i < s.params.NVariabs; ++i) {
            out.put("Phenotype(");
            out.put_unsigned(static_cast<us>(j));
            out.put(")(");
            out.put_unsigned(static_cast<us>(i));
            out.put(") ");
            real("", x.phenotype[i]);
        }
        indexed("Genotype", j);
        // The genes are bits: "0 " or "1 " each (any other byte as "%hu ").
        for (int k = 0; k < s.LChrom; ++k) {
            out.put_unsigned(us{x.genotype[k]});
            out.put(' ');
        }
        out.put('\n');
    }
    // The count has a label but the indices below it have none; they follow one per line and are
    // read back with plain ReadByte.
    out.put("Active ");
    out.put_unsigned(us{s.ActiveCount});
    out.put(" \n");
    for (int k = 0; k < s.ActiveCount; ++k) counter("", us{s.Active[k]});
}

bool SaveEnvironment(const EngineState& s, const char* path) {
    ReplacementFile out;
    if (!BeginReplacement(out, path)) {
        AbandonReplacement(out);
        return false;
    }
    WriteEnvironment(s, out.file);
    return CommitReplacement(out);
}

// Fills s as it goes, so a "damaged" result leaves it partly overwritten and the caller must not
// carry on with it. A number that can't be read is no error in itself: the field keeps what it
// held at the call, and only the checks below can reject the file.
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
    // The sum is kept in an int, while LChrom holds at most 255. Three variables of 8 bits need
    // LChrom 24; parameters adding up to 300 bits can't match any file.
    for (int i = 0; i < s.params.NVariabs; ++i) bits += s.var[i].Bits;
    if (s.LChrom != bits) {
        why.set("%s: LChrom %d does not match the %d bits of the GA parameter file", name, s.LChrom, bits);
        return EnvironmentResult::damaged;
    }
    // Must come before the individuals are read: the byte can hold up to 255, but pop has 100
    // slots.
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
        // The sum is computed as int and doesn't wrap at 256. StartPos 250 with 6 bits gives 256
        // and passes, its last gene being 255; with 7 bits it is refused.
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
        // The five crossover points share one label, and all five places are present even if fewer
        // are in use.
        in.skip_word();
        for (int k = 0; k < max_cross_points; ++k) ReadByte(in, x.XPoints[k]);
        ReadLabelledReal(in, x.Objective);
        ReadLabelledReal(in, x.Fitness);
        for (int i = 0; i < s.params.NVariabs; ++i) ReadLabelledReal(in, x.phenotype[i]);
        in.skip_word();
        // LChrom is at most 255, so this stays within the 256 bytes of genotype.
        for (int k = 0; k < s.LChrom; ++k) ReadByte(in, x.genotype[k]);
    }
    ReadLabelledByte(in, s.ActiveCount);
    // Checked before the loop, because the count bounds the writes into Active.
    if (s.ActiveCount > max_population) {
        why.set("%s: the candidate list holds %d entries, more than %d", name, s.ActiveCount, max_population);
        return EnvironmentResult::damaged;
    }
    for (int k = 0; k < s.ActiveCount; ++k) {
        ReadByte(in, s.Active[k]);
        // Later code uses these entries directly as indices into pop, for example when objectives
        // are stored. The limit is the table's size, not ActualPopSize, so 99 passes and 100 is
        // refused.
        if (s.Active[k] >= max_population) {
            why.set("%s: candidate %d names individual %d, beyond %d", name, k, s.Active[k],
                    max_population - 1);
            return EnvironmentResult::damaged;
        }
    }
    return EnvironmentResult::ok;
}

EnvironmentResult ReadEnvironment(EngineState& s, const char* path, Diagnostic& why) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        why.set("%s: cannot open the environment file", path);
        return EnvironmentResult::cannot_open;
    }
    // The result is held until the file is closed, so a damaged file is closed as well.
    const EnvironmentResult result = ReadEnvironmentFrom(s, file, path, why);
    std::fclose(file);
    return result;
}

} // namespace dorn
