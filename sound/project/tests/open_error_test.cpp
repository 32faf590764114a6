/*
 * Two table tests feed project and audio errors into OpenError's conversions and compare the debug
 * text and the log lines that each one yields. Expected log lines belong to the rows that end as
 * Damaged: that debug text carries no message, so the detail goes to the log. Rows with other
 * results expect an empty log, so a conversion that starts logging there fails the test.
 */
#include "sound/project/open_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/testing/captured_log/captured_log.hpp"

namespace project {
namespace {

using base::testing_support::CapturedLog;

TEST(OpenError, FromProjectErrors) {
    struct Case {
        ProjectError error;
        std::string debug;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {{ProjectError::Io{base::IoError::of(std::errc::no_such_file_or_directory)}},
         R"(Unreadable("No such file or directory"))",
         {}},
        {{ProjectError::WrongFormat{"other", "sound"}}, "OtherApp", {}},
        {{ProjectError::TooNew{3}}, "Newer", {}},
        {{ProjectError::Limit{"x"}}, "TooLarge", {}},
        {{ProjectError::NotAContainer{}},
         "Damaged",
         {"INFO sound_app::document a sound file was refused: not a project file"}},
        {{ProjectError::Damaged{"no manifest"}},
         "Damaged",
         {"INFO sound_app::document a sound file was refused: damaged: no manifest"}},
        {{ProjectError::Migration{1, "the document is not an object"}},
         "Damaged",
         {"INFO sound_app::document a sound file was refused: could not upgrade from format 1: "
          "the document is not an object"}},
    };
    for (const auto& [error, debug, log] : cases) {
        // Made anew inside the loop and before the conversion, so the lines compared below come
        // from this row alone; one capture for the whole table would carry earlier rows' lines
        // along.
        CapturedLog captured;
        EXPECT_EQ(OpenError::from_project_error(error).debug_text(), debug);
        EXPECT_EQ(captured.lines(), log) << debug;
    }
}

TEST(OpenError, FromAudioErrors) {
    struct Case {
        audio::AudioError error;
        std::string debug;
        std::vector<std::string> log;
    };
    // The unsupported and codec errors share one result. A cancelled read ends as Damaged too, and
    // its log line has no further detail.
    const Case cases[] = {
        {audio::AudioError::file(std::make_error_code(std::errc::permission_denied)),
         R"(Unreadable("Permission denied"))",
         {}},
        {audio::AudioError::unsupported("x"), "Unsupported", {}},
        {audio::AudioError::codec("x"), "Unsupported", {}},
        {audio::AudioError::limit("x"), "TooLarge", {}},
        {audio::AudioError::damaged("bad header"),
         "Damaged",
         {"INFO sound_app::document an audio file was refused: damaged audio data: bad header"}},
        {audio::AudioError::cancelled(),
         "Damaged",
         {"INFO sound_app::document an audio file was refused: cancelled"}},
    };
    for (const auto& [error, debug, log] : cases) {
        CapturedLog captured;
        EXPECT_EQ(OpenError::from_audio_error(error).debug_text(), debug);
        EXPECT_EQ(captured.lines(), log) << debug;
    }
}

}  // namespace
}  // namespace project
