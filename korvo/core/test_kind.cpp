/*
 * Maps each kind of test to its name and back, the search comparing against the same names that
 * are written out, so the two directions cannot drift apart.
 */
#include "test_kind.h"

namespace korvo {

const char* test_kind_name(TestKind kind) {
    switch (kind) {
    case TestKind::extension:
        return "extension";
    case TestKind::oedometer:
        return "oedometer";
    case TestKind::compression:
        break;
    }
    return "compression";
}

bool test_kind_from_name(const std::string& word, TestKind& kind) {
    for (TestKind k : {TestKind::compression, TestKind::extension, TestKind::oedometer})
        if (word == test_kind_name(k)) {
            kind = k;
            return true;
        }
    return false;
}

} // namespace korvo
