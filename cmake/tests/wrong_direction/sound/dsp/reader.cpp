/*
 * Forwards to high() and returns its result unchanged.
 */
#include "sound/dsp/reader.hpp"

int reader() {
    return high();
}
