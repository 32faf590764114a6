/*
 * Pins the two texts an ml::Error gives: display, a sentence with the carried text in it, and
 * debug, the kind with that text in quotes. A table drives the first test, and the second covers
 * carried text that looks like a format string.
 */
#include "app/speech/error.hpp"

#include <gtest/gtest.h>

namespace {

using Kind = ml::Error::Kind;

struct Shown {
    ml::Error error;
    const char* display;
    const char* debug;
};

TEST(ModelError, EveryVariantShowsItsText) {
    // The cancelled row carries no text, so its debug form has no brackets; the Input row shows
    // that an empty text leaves the sentence ending in a space.
    const Shown cases[] = {
        {{Kind::Manifest, "too large"},
         "the model list is damaged: too large",
         "Manifest(\"too large\")"},
        {{Kind::NotInstalled, "speech-base"},
         "the model speech-base is not downloaded",
         "NotInstalled(\"speech-base\")"},
        {{Kind::NotForThisComputer, "x"},
         "the model x is not made for this computer",
         "NotForThisComputer(\"x\")"},
        {{Kind::Download, "network: reset"},
         "download: network: reset",
         "Download(\"network: reset\")"},
        {{Kind::Damaged, "model.bin"},
         "the model file model.bin does not match its checksum",
         "Damaged(\"model.bin\")"},
        {{Kind::Io, "Permission denied"}, "file: Permission denied", "Io(\"Permission denied\")"},
        {ml::Error::cancelled(), "cancelled", "Cancelled"},
        {{Kind::Model, "bad"}, "the model could not run: bad", "Model(\"bad\")"},
        {{Kind::Input, ""}, "the input is not usable: ", "Input(\"\")"},
        {{Kind::Unavailable, "no data folder"},
         "not available here: no data folder",
         "Unavailable(\"no data folder\")"},
    };
    for (const Shown& shown : cases) {
        EXPECT_EQ(shown.error.display(), shown.display);
        EXPECT_EQ(shown.error.debug(), shown.debug);
    }
}

// The carried text has to go in as an argument: a second formatting pass over "a {} b" would take
// its braces for a placeholder.
TEST(ModelError, BracesInTheCarriedTextAreNotFilledAgain) {
    EXPECT_EQ(ml::Error::io("a {} b").display(), "file: a {} b");
}

}  // namespace
