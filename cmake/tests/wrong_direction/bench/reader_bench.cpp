/*
 * Returns what high() returns as the process exit status.
 */
#include "bench/reader_input.hpp"

int main() {
    return high();
}
