#pragma once
// Edits too slow for a command. The job captures the active file's state and
// selection on the UI thread, its body computes the new audio on the
// background executor, and the completion commits the outcome as one undo
// step only when the document is still open and its content unchanged: the
// job stamp, not a lock, protects the document.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/core/effect_chain.hpp"
#include "app/editor/core/selection.hpp"
#include "framework/core/fn.hpp"
#include "sound/document/document.hpp"
#include "sound/document/media_cache.hpp"
#include "sound/dsp/repair/noise_reduction.hpp"
#include "sound/dsp/repair/region_edit.hpp"

namespace fw {
template <class T>
class Context;
}

namespace sound_app::editor {

class Editor;

// The document state a job started from.
struct JobStamp {
    std::uint32_t doc = 0;
    std::uint64_t generation = 0;
    friend bool operator==(const JobStamp&, const JobStamp&) = default;
};

// What a body gets, captured at the start: shared handles, never the
// document itself.
struct EditJob {
    session::document::File file;
    Selection selection;
    // Set when the job is cancelled; bodies poll it where stopping is safe.
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

struct EditSuccess {
    session::document::File file;
    Selection selection;
    // Sentences shown once the result is taken, such as a loudness match
    // that its ceiling held short of the target.
    std::vector<std::string> notices{};
};
// A failure is the text shown to the user.
using EditOutcome = std::expected<EditSuccess, std::string>;
using EditBody = fw::Fn<EditOutcome(EditJob)>;
// Runs after the completion: success, or the message that was shown.
using EditDone =
    fw::Fn<void(Editor&, fw::Context<Editor>&, const std::expected<void, std::string>&)>;

// The weight of a drawn area at (frame, Hz) for a file of `sample_rate`, as
// the spectral fix applies it: measured on the spectrum's axis where the
// area was drawn (a stroke's in its margins), 1 inside an outline, a
// stroke's brush full to one margin and fading to 0 at 1.3; the box alone
// without an area. Safe to call from several threads at once.
dsp::RegionShape region_shape(const std::shared_ptr<const PointList>& region,
                              std::uint32_t sample_rate);

}  // namespace sound_app::editor

namespace sound_app::editor::jobs {

// The items that are on, as one chain over the selection (the whole file
// when it is empty).
EditOutcome apply_rack(EditJob job, const std::vector<RackItem>& items,
                       const std::shared_ptr<const dsp::NoiseProfile>& profile);
// A chain the starter built, without a noise print.
EditOutcome apply_steps(EditJob job, const std::vector<ChainStep>& chain);
// To `rate` and `channels` (1 or 2), markers rescaled; the selection after
// it is empty.
EditOutcome convert(EditJob job, std::uint32_t rate, std::size_t channels);

// The spectral tools' operations, in the order the buttons number them.
enum class SpectralOp : std::uint8_t { Quieter = 0, Repair = 1, Remove = 2, KeepOnly = 3 };
// One operation on the area drawn in the spectrum.
EditOutcome spectral_fix(EditJob job, SpectralOp op, float attenuation_db);

// A whole session rendered into one buffer as it sounds, under the media
// cache's lock; not committed here. A mix matched to a loudness target is
// `mix_for_file`'s, which keeps what the match has to tell.
std::expected<audio::AudioBuffer, std::string> mixdown(const session::Session& session,
                                                       session::GuardedMediaCache& media);

// The mix with what is told of its match: the notice when the true-peak
// ceiling held it short of `target`, as an export of the mix tells it.
struct MixedFile {
    audio::AudioBuffer audio;
    std::optional<std::string> notice;
};
std::expected<MixedFile, std::string> mix_for_file(
    const session::Session& session, session::GuardedMediaCache& media,
    const std::optional<session::LoudnessTarget>& target);

}  // namespace sound_app::editor::jobs
