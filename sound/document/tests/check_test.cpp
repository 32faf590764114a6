/*
 * Runs check_invariants on the two forms it takes, a single file's audio shape with its markers
 * and a whole session, and compares the Refusal that comes back. A refusal pairs a sentence from
 * TEXTS with a detail, which is empty for an overfull rack and otherwise says what is wrong. Many
 * cases sit at the last accepted value or one past it, so a limit that moves by one breaks a test.
 * The logging test starts the capture before its checks, because the record left by a refusal is
 * part of what is held here.
 */
#include "sound/document/check.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/testing/captured_log/captured_log.hpp"

namespace {

using session::document::AudioShape;
using session::document::check_invariants;
using session::document::CheckTexts;
using session::document::Refusal;
using namespace session;

// The check fills {n} with the rack limit, so the tests expect "Höchstens 32 Effekte pro Spur.";
// the second sentence comes back as it stands.
const CheckTexts TEXTS{"Höchstens {n} Effekte pro Spur.", "Zu groß."};

struct SingleFileCase {
    AudioShape audio;
    std::size_t markers;
    std::optional<std::string> detail;  // none: the state passes
};

TEST(CheckInvariants, HoldsASingleFileToItsBounds) {
    // The size bound counts samples over all channels: 750000000 frames times 2 is 1500000000 and
    // passes, one frame more does not. 2^62 frames of 8 channels are 2^65 samples, which wraps to
    // 0 in 64 bits, so a plain product would let that row through. The last row breaks all four
    // bounds and expects the sample rate, which fixes what is looked at first.
    const SingleFileCase cases[] = {
        {{48000, 2, 48000}, 0, std::nullopt},
        {{1000, 1, 0}, 0, std::nullopt},
        {{768000, 8, 1}, 20000, std::nullopt},
        {{999, 2, 10}, 0, "sample rate 999"},
        {{768001, 2, 10}, 0, "sample rate 768001"},
        {{48000, 0, 10}, 0, "0 channels"},
        {{48000, 9, 10}, 0, "9 channels"},
        {{48000, 2, 750000000}, 0, std::nullopt},
        {{48000, 2, 750000001}, 0, "too much audio"},
        {{48000, 8, 1ull << 62}, 0, "too much audio"},
        {{48000, 2, 10}, 20001, "too many markers"},
        {{999, 9, 1ull << 62}, 20001, "sample rate 999"},
    };
    for (const auto& c : cases) {
        const auto markers = markers::into_shared(std::vector<Marker>(c.markers));
        const auto checked = check_invariants(c.audio, markers, TEXTS);
        const std::optional<Refusal> expected =
            c.detail ? std::optional(Refusal{"Zu groß.", *c.detail}) : std::nullopt;
        // With both outcomes turned into an optional, one comparison catches a wrong pass, a wrong
        // refusal and a wrong text, and error() is read only after a failed check.
        EXPECT_EQ(checked ? std::nullopt : std::optional(checked.error()), expected)
            << c.audio.sample_rate << " Hz, " << c.audio.channels << " channels";
    }
}

Session session_with_track() {
    Session session(48000);
    session.add_track("Voice", TrackKind::Dialogue);
    return session;
}

TEST(CheckInvariants, AFullRackIsAnsweredWithTheRackSentence) {
    const Refusal rack_full{"Höchstens 32 Effekte pro Spur.", ""};
    Session on_track = session_with_track();
    // 33 is one more than a rack may hold. The track, the bus and the master each overflow in a
    // session of their own, so none can hide behind another.
    Track::make_mut(on_track.tracks_mut()[0]).inserts.resize(33);
    Session on_bus = session_with_track();
    Bus bus;
    bus.inserts.resize(33);
    on_bus.buses = into_shared<Bus>({bus});
    Session on_master = session_with_track();
    on_master.master_inserts.resize(33);
    // The rack is looked at before anything else.
    on_master.sample_rate = 1;

    for (const Session* session : {&on_track, &on_bus, &on_master}) {
        const auto checked = check_invariants(*session, TEXTS);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), rack_full);
    }
}

TEST(CheckInvariants, ASessionOverALimitGivesTheBareMessageAsDetail) {
    Session session = session_with_track();
    // The session starts with one track, so 512 more make 513, one past the limit.
    for (int i = 0; i < 512; ++i) {
        session.add_track("More", TrackKind::Other);
    }
    const auto checked = check_invariants(session, TEXTS);
    ASSERT_FALSE(checked);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(checked.error(), (Refusal{"Zu groß.", "too many tracks"}));
}

TEST(CheckInvariants, ADamagedSessionGivesTheFullDisplayAsDetail) {
    Session session = session_with_track();
    // Three channels break a rule of the data and not a size limit, and the detail then keeps the
    // "damaged audio data: " prefix that a limit's detail goes without.
    Track::make_mut(session.tracks_mut()[0]).channels = 3;
    const auto checked = check_invariants(session, TEXTS);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(),
              (Refusal{"Zu groß.", "damaged audio data: tracks are mono or stereo"}));
}

TEST(CheckInvariants, EveryDetailIsLoggedAndTheRackSentenceIsNot) {
    using base::testing_support::CapturedRecord;
    base::testing_support::start_capturing_log();
    Session full_rack = session_with_track();
    full_rack.master_inserts.resize(33);
    EXPECT_FALSE(check_invariants(full_rack, TEXTS));
    EXPECT_TRUE(base::testing_support::take_captured_log().empty());

    const auto markers = markers::into_shared(std::vector<Marker>{});
    EXPECT_FALSE(check_invariants(AudioShape{48000, 9, 10}, markers, TEXTS));
    EXPECT_TRUE(check_invariants(AudioShape{48000, 2, 10}, markers, TEXTS));
    // Of the two checks just made only the refused one leaves a record, and its detail ends the
    // message.
    EXPECT_EQ(base::testing_support::take_captured_log(),
              (std::vector<CapturedRecord>{{base::log::Level::Info, "sound_app::document",
                                            "an edit would not open again: 9 channels"}}));
}

TEST(CheckInvariants, AValidSessionPasses) {
    EXPECT_TRUE(check_invariants(Session::podcast_episode(48000, {}), TEXTS));
}

}  // namespace
