/*
 * Makes empty files and sessions and shows each as an unsaved document. Both kinds settle a sample
 * rate of 0 through rate_or_default and end in show_new, which pushes a document without a path.
 * The variant with defaults stores the choices first and then makes the file.
 */
#include "app/editor/commands/new_documents.hpp"

#include <algorithm>
#include <string>

#include "app/editor/core/texts.hpp"
#include "app/preferences/persisted.hpp"

namespace sound_app::editor::commands {
namespace {

constexpr std::uint32_t MOST_TRACKS = 16;

// Only 0 is replaced; any other rate is passed on as it is, without a range check here.
std::uint32_t rate_or_default(const Editor& editor, std::uint32_t sample_rate) {
    return sample_rate == 0 ? editor.default_sample_rate : sample_rate;
}

void show_new(Editor& editor, EditorContext& cx, session::document::Document made,
              std::string name) {
    editor.push_document(cx,
                         OpenDocument(std::move(made), std::nullopt, std::move(name),
                                      OpenDocument::standard_size_of()),
                         OpenDocument::NO_TASK);
}

}  // namespace

void create_file(Editor& editor, EditorContext& cx, std::uint32_t sample_rate,
                 FileChannels channels) {
    const std::size_t count = channels == FileChannels::Mono ? 1 : 2;
    auto audio = session::document::AudioData::create(
        rate_or_default(editor, sample_rate), session::document::AudioData::Channels(count));
    // When the audio cannot be made with this rate, no document is shown and nothing is told.
    if (!audio) {
        return;
    }
    show_new(editor, cx,
             session::document::Document(
                 session::document::File{.audio = std::move(*audio), .markers = {}}),
             std::string(texts::tr(texts::UNTITLED)));
}

void create_file_with_defaults(Editor& editor, EditorContext& cx, std::uint32_t sample_rate,
                               FileChannels channels) {
    // Settled before storing, so the preferences get the real rate and not the 0 that asks for the
    // default. They are changed before the file is made and stay changed even if that fails.
    const std::uint32_t rate = rate_or_default(editor, sample_rate);
    settings::change_app(cx.app(), [rate, channels](::Preferences& preferences) {
        preferences.sample_rate = rate;
        preferences.stereo = channels == FileChannels::Stereo;
    });
    create_file(editor, cx, rate, channels);
}

void create_session(Editor& editor, EditorContext& cx, std::uint32_t sample_rate,
                    std::uint32_t tracks) {
    // The track count is clamped, so 0 gives 1 track and 40 gives 16.
    show_new(editor, cx,
             session::document::Document(session::Session::with_track_count(
                 rate_or_default(editor, sample_rate),
                 std::clamp<std::uint32_t>(tracks, 1, MOST_TRACKS), texts::default_track_names())),
             std::string(texts::tr(texts::UNTITLED_SESSION)) + ".zsound");
}

}  // namespace sound_app::editor::commands
