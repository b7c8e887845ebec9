#include <cstdio>
int main() {
    std::puts("Dorn - genetic-algorithm engine (not built yet)");
    return 0;
}
