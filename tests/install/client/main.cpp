// Proves that the installed headers compile from outside the source tree
// and that the installed library links and runs.
#include <VornICR/VornICR.h>

#include <iostream>

int main() {
    ICR::MemMgr::init();
    unsigned total = ICR::MemMgr::getTotalMemoryUsage();
    std::cout << "arena blocks hold " << total << " bytes" << std::endl;
    return total == 0 ? 1 : 0;
}
