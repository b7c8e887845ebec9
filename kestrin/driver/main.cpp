#include <cstdio>
int main() {
    std::puts("Kestrin - axisymmetric FEM solver (not built yet)");
    return 0;
}
