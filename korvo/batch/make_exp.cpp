#include "make_exp.h"

namespace korvo {

std::string make_experimental_file(const MakeExpRequest&) {
    return "not built yet";
}

int run_make_exp(int, char**) {
    return 2;
}

} // namespace korvo
