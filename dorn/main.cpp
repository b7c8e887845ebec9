// dorn: the genetic-algorithm engine, one generation per run.
#include <cstdio>

#include "driver.h"

namespace {

// The whole run state, some 100 kB of fixed tables, lives outside the stack.
dorn::EngineState state;

} // namespace

int main(int argc, char** argv) {
    return dorn::RunEngine(argc, argv, state, stdout, stderr);
}
