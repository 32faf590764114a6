// The single-file document made from a decoded file, and what it keeps of
// its source to write it back.

#include <memory>
#include <utility>

#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/open_document.hpp"

namespace sound_app::editor {

bool SourceFormat::is_lossy() const {
    using codec::ExportKind;
    return kind == Kind::Audio && (audio.kind == ExportKind::Opus ||
                                   audio.kind == ExportKind::Mp3 || audio.kind == ExportKind::Aac);
}

bool SourceCarry::carries_anything() const {
    // The picture is in the document's state, which the journal keeps anyway.
    return !tags.title.empty() || !tags.artist.empty() || !tags.album.empty() ||
           !tags.comment.empty() || !chunks.empty();
}

OpenDocument OpenDocument::from_parts(codec::OpenedFile file, const std::filesystem::path& path) {
    auto audio = session::document::AudioData::of(
        std::make_shared<const audio::AudioBuffer>(std::move(file.audio)));
    session::document::Document state(
        session::document::File{std::move(audio), session::into_shared(std::move(file.markers))});
    state.set_metadata({file.tags.title, file.tags.artist, file.tags.album, file.tags.comment},
                       file.tags.picture);
    OpenDocument opened(std::move(state), path, file_name_or_untitled(path.filename().stem()),
                        standard_size_of());
    opened.carried = {std::move(file.tags), std::move(file.kept_chunks)};
    // Saving over the file would drop what it had that the document lacks.
    const bool incomplete = file.reduced || file.markers_left_out > 0;
    if (file.save_format && !incomplete) {
        opened.source_format = SourceFormat::of_audio(*file.save_format);
    }
    if (incomplete) {
        opened.history.forget_saved();
    }
    return opened;
}

}  // namespace sound_app::editor
