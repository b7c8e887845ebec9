/*
 * Converts between the kinds of laboratory test and the words that name them.
 */
#include "lab_test.h"

namespace korvo {

const char* lab_test_name(LabTest kind) {
    switch (kind) {
    case LabTest::extension:
        return "extension";
    case LabTest::oedometer:
        return "oedometer";
    case LabTest::compression:
        break;
    }
    return "compression";
}

bool lab_test_from_name(const std::string& word, LabTest& kind) {
    // Compares against lab_test_name, so both directions share one spelling; an unknown word
    // leaves kind unchanged.
    for (LabTest k : {LabTest::compression, LabTest::extension, LabTest::oedometer})
        if (word == lab_test_name(k)) {
            kind = k;
            return true;
        }
    return false;
}

} // namespace korvo
