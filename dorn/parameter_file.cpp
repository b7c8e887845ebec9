#include "parameter_file.h"

#include <cmath>

#include "text_scanner.h"

namespace dorn {

namespace {

using textio::TextScanner;

void SkipWords(TextScanner& in, int count) {
    for (int i = 0; i < count; ++i) in.skip_word();
}

// "%*s %hu": a label, then a 16-bit integer stored as its low byte. A number
// that cannot be read leaves the field unchanged, as the C conversion does.
void ReadCount(TextScanner& in, u8& field) {
    in.skip_word();
    long long value = 0;
    if (in.read_integer(value) == textio::Scan::ok) field = static_cast<u8>(value & 0xff);
}

// "%*s %lf": a label, then a real.
void ReadReal(TextScanner& in, double& field) {
    in.skip_word();
    double value = 0.0;
    if (in.read_double(value) == textio::Scan::ok) field = value;
}

// Limits of the engine's fixed tables and of the operators that use them.
bool CheckLimits(const EngineState& s, const char* name, Diagnostic& why) {
    const Parameters& p = s.params;
    int chromosome_length = 0;
    for (int i = 0; i < p.NVariabs; ++i) {
        const Variable& v = s.var[i];
        // "nan" and "inf" read as numbers, but a window with such an end gives
        // every candidate a value that is not a number.
        if (!std::isfinite(v.Min) || !std::isfinite(v.Max)) {
            why.set("%s: variable %d has Min %g and Max %g; both must be finite numbers", name, i + 1, v.Min,
                    v.Max);
            return false;
        }
        if (v.Bits == 0) {
            why.set("%s: variable %d has 0 bits (its value would be undefined)", name, i + 1);
            return false;
        }
        if (v.RandomBits > v.Bits) {
            why.set("%s: variable %d has RandomBits %d above its Bits %d", name, i + 1, v.RandomBits, v.Bits);
            return false;
        }
        chromosome_length += v.Bits;
    }
    if (chromosome_length >= genotype_capacity) {
        why.set("%s: the bits of all variables add up to %d, more than 255", name, chromosome_length);
        return false;
    }
    // The window radius, the number of copied parents and the sharing exponent
    // are computed from these; a value that is not a finite number would turn
    // the phenotypes or the fitness into NaN, or the count of copies into an
    // undefined conversion.
    const struct {
        const char* label;
        double value;
    } reals[] = {{"RadiusFactor", p.RadiusFactor}, {"GenGap", p.GenGap}, {"AlphaShare", p.AlphaShare}};
    for (const auto& r : reals) {
        if (!std::isfinite(r.value)) {
            why.set("%s: %s %g is not a finite number", name, r.label, r.value);
            return false;
        }
    }
    if (p.PopSize < 2 || p.PopSize > max_population) {
        why.set("%s: PopSize %d is outside 2..%d", name, p.PopSize, max_population);
        return false;
    }
    if (p.Selection < 1 || p.Selection > 4) {
        why.set("%s: Selection %d is outside 1..4", name, p.Selection);
        return false;
    }
    if (p.NXPoints > max_cross_points) {
        why.set("%s: NXPoints %d is above %d", name, p.NXPoints, max_cross_points);
        return false;
    }
    // Distinct crossing points are drawn from 1 .. LChrom - 2.
    if (p.NXPoints > 0 && p.NXPoints > chromosome_length - 2) {
        why.set("%s: NXPoints %d needs a chromosome of at least %d bits, it has %d", name, p.NXPoints,
                p.NXPoints + 2, chromosome_length);
        return false;
    }
    if (p.Strategy > 4) {
        why.set("%s: Strategy %d is above 4", name, p.Strategy);
        return false;
    }
    if (p.TelomerLength > 254) {
        why.set("%s: TelomerLength %d is above 254", name, p.TelomerLength);
        return false;
    }
    return true;
}

} // namespace

ParamsResult ReadGlobalParams(EngineState& s, std::FILE* file, const char* name, Diagnostic& why) {
    TextScanner in(file);
    Parameters& p = s.params;
    u8 reserved_count = 0;
    double reserved_real = 0.0;

    SkipWords(in, 3 + 3); // title line of three words, then three single-word lines
    ReadCount(in, p.NVariabs);
    if (p.NVariabs < 1 || p.NVariabs > max_variables) {
        why.set("%s: NVariabs %d is outside 1..%d", name, p.NVariabs, max_variables);
        return ParamsResult::out_of_range;
    }
    for (int i = 0; i < p.NVariabs; ++i) {
        ReadReal(in, s.var[i].Min);
        ReadReal(in, s.var[i].Max);
        ReadCount(in, s.var[i].Bits);
        ReadCount(in, s.var[i].RandomBits);
    }
    SkipWords(in, 3);
    ReadCount(in, p.PopSize);
    ReadCount(in, p.Coding);
    ReadReal(in, p.RadiusFactor);
    ReadCount(in, reserved_count);
    ReadCount(in, p.GACounterMax);
    ReadCount(in, p.RemoveFailed);
    SkipWords(in, 3);
    ReadReal(in, p.PCross);
    ReadReal(in, p.PMutation);
    ReadReal(in, reserved_real);
    SkipWords(in, 3);
    ReadReal(in, p.FMultiple);
    ReadReal(in, p.GenGap);
    ReadCount(in, p.Selection);
    ReadCount(in, p.NXPoints);
    ReadCount(in, p.Strategy);
    ReadCount(in, p.DIperiod);
    ReadCount(in, p.TelomerLength);
    SkipWords(in, 3);
    ReadReal(in, p.AlphaShare);
    ReadReal(in, p.SigmaShare);

    return CheckLimits(s, name, why) ? ParamsResult::ok : ParamsResult::out_of_range;
}

ParamsResult GetGlobalParams(EngineState& s, const char* path, Diagnostic& why) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        why.set("%s: cannot open the GA parameter file", path);
        return ParamsResult::cannot_open;
    }
    const ParamsResult result = ReadGlobalParams(s, file, path, why);
    std::fclose(file);
    return result;
}

} // namespace dorn
