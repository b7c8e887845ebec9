#include <cstdio>
int main() {
    std::puts("Korvo - identification coordinator (not built yet)");
    return 0;
}
