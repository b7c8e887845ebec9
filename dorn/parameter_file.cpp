#include "parameter_file.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "text_scanner.h"

namespace dorn {

namespace {

using textio::TextScanner;

void SkipWords(TextScanner& in, int count) {
    for (int i = 0; i < count; ++i) in.skip_word();
}

// One "label value" line. The label is not compared (the file's own
// spelling names the field in a message); the value must be one whole token
// of the expected kind, so that a word or a misspelt number stops the run
// with its line instead of shifting every value after it.
struct Field {
    char label[48] = {};
    char value[64] = {};
    int line = 0;
};

bool ReadField(TextScanner& in, const char* name, const char* expected, Field& f, Diagnostic& why) {
    in.skip_blanks();
    f.line = in.line();
    if (in.read_word(f.label, sizeof f.label) == 0) {
        why.set("%s: the file ends before %s", name, expected);
        return false;
    }
    in.skip_blanks();
    const int value_line = in.line();
    const std::size_t length = in.read_word(f.value, sizeof f.value);
    if (length == 0 || value_line != f.line) {
        why.set("%s: line %d: %s has no value (%s)", name, f.line, f.label, expected);
        return false;
    }
    if (length >= sizeof f.value) {
        why.set("%s: line %d: %s: the value \"%s...\" is too long to be a number", name, f.line, f.label,
                f.value);
        return false;
    }
    return true;
}

// A count read as a 16-bit value and kept in 8 bits (its low byte), as the
// file's counts always were; low..high is the range of the kept value. A
// value beyond 16 bits, or one whose low byte falls outside the range, is
// refused with the value as written, so that the message never shows a
// number the user did not write.
bool ReadCount(TextScanner& in, const char* name, const char* expected, int low, int high, u8& field,
               Diagnostic& why) {
    Field f;
    if (!ReadField(in, name, expected, f, why)) return false;
    long long value = 0;
    const char* end = f.value + std::strlen(f.value);
    const char* digits = f.value[0] == '+' ? f.value + 1 : f.value;
    const auto result = std::from_chars(digits, end, value);
    if (result.ptr != end || digits == end) {
        why.set("%s: line %d: %s: \"%s\" is not a whole number", name, f.line, f.label, f.value);
        return false;
    }
    if (result.ec != std::errc() || value < 0 || value > 65535) {
        why.set("%s: line %d: %s %s is not a count of 0..65535", name, f.line, f.label, f.value);
        return false;
    }
    const int kept = static_cast<int>(value & 0xff);
    if (kept < low || kept > high) {
        if (kept == value) {
            why.set("%s: line %d: %s %s is outside %d..%d", name, f.line, f.label, f.value, low, high);
        } else {
            why.set("%s: line %d: %s %s is kept in 8 bits as %d, outside %d..%d", name, f.line, f.label,
                    f.value, kept, low, high);
        }
        return false;
    }
    field = static_cast<u8>(kept);
    return true;
}

// A real, with the label's line and spelling kept for later checks.
bool ReadReal(TextScanner& in, const char* name, const char* expected, double& field, Diagnostic& why,
              Field* kept = nullptr) {
    Field local;
    Field& f = kept != nullptr ? *kept : local;
    if (!ReadField(in, name, expected, f, why)) return false;
    char* end = nullptr;
    const double value = std::strtod(f.value, &end);
    if (end == f.value || *end != '\0') {
        why.set("%s: line %d: %s: \"%s\" is not a number", name, f.line, f.label, f.value);
        return false;
    }
    field = value;
    return true;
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
    constexpr int any_count = 255;

    SkipWords(in, 3 + 3); // title line of three words, then three single-word lines
    if (!ReadCount(in, name, "NVariabs", 1, max_variables, p.NVariabs, why))
        return ParamsResult::out_of_range;
    for (int i = 0; i < p.NVariabs; ++i) {
        char expected[64];
        Field min, max;
        Variable& v = s.var[i];
        std::snprintf(expected, sizeof expected, "the Min of variable %d", i + 1);
        if (!ReadReal(in, name, expected, v.Min, why, &min)) return ParamsResult::out_of_range;
        std::snprintf(expected, sizeof expected, "the Max of variable %d", i + 1);
        if (!ReadReal(in, name, expected, v.Max, why, &max)) return ParamsResult::out_of_range;
        // An empty range would give every candidate the same value without a word.
        if (v.Min > v.Max) {
            why.set("%s: line %d: %s %s is above %s %s: variable %d has no range (Min must not exceed Max)",
                    name, min.line, min.label, min.value, max.label, max.value, i + 1);
            return ParamsResult::out_of_range;
        }
        std::snprintf(expected, sizeof expected, "the Bits of variable %d", i + 1);
        if (!ReadCount(in, name, expected, 0, any_count, v.Bits, why)) return ParamsResult::out_of_range;
        std::snprintf(expected, sizeof expected, "the RandomBits of variable %d", i + 1);
        if (!ReadCount(in, name, expected, 0, any_count, v.RandomBits, why))
            return ParamsResult::out_of_range;
    }
    SkipWords(in, 3);
    const bool read = ReadCount(in, name, "PopSize", 2, max_population, p.PopSize, why) &&
                      ReadCount(in, name, "Coding", 0, any_count, p.Coding, why) &&
                      ReadReal(in, name, "RadiusFactor", p.RadiusFactor, why) &&
                      ReadCount(in, name, "a reserved count", 0, any_count, reserved_count, why) &&
                      ReadCount(in, name, "GenMax", 0, any_count, p.GACounterMax, why) &&
                      ReadCount(in, name, "RemoveFailed", 0, any_count, p.RemoveFailed, why);
    if (!read) return ParamsResult::out_of_range;
    SkipWords(in, 3);
    if (!ReadReal(in, name, "PCross", p.PCross, why) || !ReadReal(in, name, "PMutation", p.PMutation, why) ||
        !ReadReal(in, name, "a reserved real", reserved_real, why))
        return ParamsResult::out_of_range;
    SkipWords(in, 3);
    const bool selection = ReadReal(in, name, "FMultiple", p.FMultiple, why) &&
                           ReadReal(in, name, "GenGap", p.GenGap, why) &&
                           ReadCount(in, name, "Selection", 1, 4, p.Selection, why) &&
                           ReadCount(in, name, "NXPoints", 0, max_cross_points, p.NXPoints, why) &&
                           ReadCount(in, name, "Strategy", 0, 4, p.Strategy, why) &&
                           ReadCount(in, name, "DIperiod", 0, any_count, p.DIperiod, why) &&
                           ReadCount(in, name, "TelomerLength", 0, 254, p.TelomerLength, why);
    if (!selection) return ParamsResult::out_of_range;
    SkipWords(in, 3);
    if (!ReadReal(in, name, "AlphaShare", p.AlphaShare, why) ||
        !ReadReal(in, name, "SigmaShare", p.SigmaShare, why))
        return ParamsResult::out_of_range;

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
