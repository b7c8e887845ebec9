/*
 * Builds the text of a GA file in one string, section by section: a title line, the bounds and bit
 * counts of the variables in the order of the array, then the population, operator, selection and
 * sharing settings, which do not depend on the ranges.
 */
#include "ga_settings_text.h"

#include "number_text.h"

namespace korvo {

std::string ga_settings_text(const ParameterRange* ranges, int count, bool undrained, bool series,
                             int generations) {
    std::string text = std::string("Triaxial ") + (undrained ? "undrained " : "drained ") +
                       (series ? "series\n" : "identification\n");
    text += "GA-settings\nVariables\n---------\nNVariabs  " + std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) {
        const ParameterRange& range = ranges[i];
        // Exact equality is meant: a variable held at 0.5 has 0.5 as both bounds and gets 1 bit
        // and 0 rbits, while a range however narrow gets ga_range_bits and 3.
        const bool fixed_value = range.min == range.max;
        const std::string name = range.name;
        text += name + "_min " + shortest(range.min) + "\n" + name + "_max " + shortest(range.max) + "\n";
        text += name + "_bits " + (fixed_value ? "1" : std::to_string(ga_range_bits)) + "\n";
        text += name + "_rbits " + (fixed_value ? "0" : "3") + "\n";
    }
    text += "Population\n----------\nsettings\nPopSize " + std::to_string(ga_population) +
            "\nCoding 1\nRadiusFactor 0.5\nReserved 0\nGenMax    " + std::to_string(generations) +
            "\nRemoveFailed 1\n";
    text += "Operators\n---------\nsettings\nPCross 0.8\nPMutation 0.01\nReserved 0.0\n";
    text += "Selection\n---------\nsettings\nFMultiple 2.0\nGenGap 0.1\nSelection 4\nNXPoints 2\nStrategy 1\n"
            "DIperiod 0\nTelomerLength 10\n";
    text += "Sharing\n-------\nsettings\nAlphaShare 1.0\nSigmaShare 0.0\n";
    return text;
}

} // namespace korvo
