// The edit jobs' bodies, and the editor's start protocol, completion and
// cancellation of them.
#include "app/editor/core/edit_jobs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/range_replacement.hpp"
#include "app/editor/core/texts.hpp"
#include "sound/dsp/float_mode.hpp"
#include "sound/dsp/loudness/normalize.hpp"
#include "sound/dsp/resample.hpp"
#include "sound/engine/mixdown.hpp"

namespace sound_app::editor {

namespace {

// The selection held to a file of `frames` frames.
Selection clamped_to(Selection selection, std::uint64_t frames) {
    // The start is cut first and the end is then held between it and the length, so the result is
    // never reversed, though it may be empty.
    selection.start = std::min(selection.start, frames);
    selection.end = std::min(std::max(selection.end, selection.start), frames);
    return selection;
}

std::uint64_t rescaled(std::uint64_t frames, std::uint32_t rate, std::uint32_t old_rate) {
    // The product is formed in 128 bits, since a 64-bit frame count times a rate can overflow 64
    // bits. The division rounds down: 44100 frames at 44100 Hz become 48000 at 48000 Hz.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(frames) * rate;
    return static_cast<std::uint64_t>(scaled / std::max(old_rate, 1u));
}

// A point of a drawn area in the units its weight is measured in.
struct AxisPoint {
    double frame = 0.0;
    double height = 0.0;
};

// The frames that one piece of a drawn area (an outline's edge, a stroke's
// segment) can weigh.
struct Reach {
    double from = 0.0;
    double to = 0.0;
};

// The pieces of a drawn area filed by columns of frames, so that the weight
// of a cell looks only at the pieces that reach its frame: the fix asks for
// every bin of every frame, and a long stroke has thousands of pieces. A piece
// is filed in each column it reaches; the columns are widened until the
// filing stays within MAX_FILED, down to one column holding every piece.
class PieceColumns {
public:
    // Files the pieces in two passes over the same columns: the first counts the entries of each
    // column, the second writes the piece numbers into one flat array. Without pieces starts_
    // stays empty, which at() takes to mean that nothing is filed.
    explicit PieceColumns(std::span<const Reach> reaches) {
        if (reaches.empty()) {
            return;
        }
        origin_ = reaches[0].from;
        double last = reaches[0].to;
        for (const Reach& reach : reaches) {
            origin_ = std::min(origin_, reach.from);
            last = std::max(last, reach.to);
        }
        last_ = last;
        const double span = last - origin_;
        // Starts from two columns a piece, up to the limit. If all pieces lie on a single frame
        // there is no span to divide, and one column of width 1 serves.
        std::size_t columns = span > 0.0 ? std::min(MAX_COLUMNS, reaches.size() * 2) : 1;
        // Long pieces are filed many times over, so the column count is halved until the total
        // fits. The loop ends at one column at the latest, where each piece is filed once.
        while (columns > 1 && filed(reaches, columns) > MAX_FILED) {
            columns /= 2;
        }
        columns_ = columns;
        width_ = span > 0.0 ? span / static_cast<double>(columns) : 1.0;
        starts_.assign(columns + 1, 0);
        for (const Reach& reach : reaches) {
            for (std::size_t c = column(reach.from); c <= column(reach.to); ++c) {
                ++starts_[c + 1];
            }
        }
        // Turns the counts into offsets. Counts of 2, 0 and 1 are stored as 0, 2, 0, 1 and become
        // 0, 2, 2, 3, so column c owns the entries from starts_[c] up to starts_[c + 1].
        std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
        pieces_.resize(starts_.back());
        // A write position for each column, kept apart so that starts_ still holds the offsets
        // after filing.
        std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
        for (std::size_t i = 0; i < reaches.size(); ++i) {
            for (std::size_t c = column(reaches[i].from); c <= column(reaches[i].to); ++c) {
                pieces_[next[c]++] = static_cast<std::uint32_t>(i);
            }
        }
    }

    // The pieces that may reach `frame`: filing and looking up share one
    // monotonic column function, so a piece reaching `frame` is among them.
    std::span<const std::uint32_t> at(double frame) const {
        // Written as a negated test so that a frame that is not a number is turned away too,
        // before it could be converted to a column.
        if (starts_.empty() || !(frame >= origin_ && frame <= last_)) {
            return {};
        }
        const std::size_t c = column(frame);
        return std::span(pieces_).subspan(starts_[c], starts_[c + 1] - starts_[c]);
    }

private:
    static constexpr std::size_t MAX_COLUMNS = 4096;
    // Bounds the memory for the filed numbers to about four million entries of four bytes, unless
    // a single column already holds more pieces than that.
    static constexpr std::size_t MAX_FILED = std::size_t{1} << 22;

    static std::size_t column_of(double frame, double origin, double width, std::size_t columns) {
        // A value below the origin is raised to 0 before the conversion, as a negative double has
        // no valid unsigned result. The right edge falls into the last column: with a span of 100
        // in 4 columns, frame 100 computes to 4 and is held to 3.
        return std::min(static_cast<std::size_t>(std::max((frame - origin) / width, 0.0)),
                        columns - 1);
    }

    std::size_t column(double frame) const { return column_of(frame, origin_, width_, columns_); }

    // How many entries filing every piece would take with `columns` columns.
    std::size_t filed(std::span<const Reach> reaches, std::size_t columns) const {
        // This must be the same width that the constructor settles on for this column count, or
        // the total would not match what is really filed.
        const double width = (last_ - origin_) / static_cast<double>(columns);
        std::size_t total = 0;
        for (const Reach& reach : reaches) {
            total += column_of(reach.to, origin_, width, columns) -
                     column_of(reach.from, origin_, width, columns) + 1;
        }
        return total;
    }

    double origin_ = 0.0;
    double last_ = 0.0;
    double width_ = 1.0;
    std::size_t columns_ = 1;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> pieces_;
};

// A stroke's brush covers fully up to one margin from its centre line and
// fades out linearly to nothing at 1.3 margins. Its points are measured in
// margins.
constexpr double BRUSH_FULL = 1.0;
constexpr double BRUSH_FADE = 0.3;

// The brush's smallest reach, so that a zero margin still covers its line.
constexpr double LEAST_MARGIN_FRAMES = 1.0;
// Like the frame minimum, this also keeps region_shape from dividing by zero when a margin is
// zero.
constexpr double LEAST_MARGIN_HEIGHT = 0.0001;

enum class AreaForm : std::uint8_t { Outline, Stroke };

// The weight of a drawn area over (frame, height): 1 inside an outline and 0
// outside; for a stroke, full within the brush and fading just beyond it.
class DrawnArea {
public:
    DrawnArea(std::vector<AxisPoint> points, AreaForm form)
        : points_(std::move(points)), form_(form), columns_(reaches()) {}

    float weight(double frame, double height) const {
        return form_ == AreaForm::Stroke ? stroke_weight(frame, height)
                                         : outline_weight(frame, height);
    }

private:
    // Piece i of an outline is the edge from the corner before i to corner
    // i; of a stroke, the segment from point i to the next (the last point
    // alone for the last).
    const AxisPoint& piece_start(std::size_t i) const {
        // The edge of corner 0 begins at the last corner, which closes the outline without a
        // repeated point.
        if (form_ == AreaForm::Outline) {
            return points_[i == 0 ? points_.size() - 1 : i - 1];
        }
        return points_[i];
    }
    const AxisPoint& piece_end(std::size_t i) const {
        // A stroke's last point is its own end, so a stroke of one point still has a piece and
        // draws a dot.
        if (form_ == AreaForm::Outline || i + 1 == points_.size()) {
            return points_[i];
        }
        return points_[i + 1];
    }

    std::vector<Reach> reaches() const {
        // A stroke's piece weighs up to 1.3 margins to either side, and its reach must include
        // that; otherwise at() would miss it for cells in the fading rim. An outline's edge
        // matters only between its own two frames.
        const double beyond = form_ == AreaForm::Stroke ? BRUSH_FULL + BRUSH_FADE : 0.0;
        std::vector<Reach> all;
        all.reserve(points_.size());
        for (std::size_t i = 0; i < points_.size(); ++i) {
            // minmax returns references, and they stay valid here because they point at the stored
            // corners and not at temporaries.
            const auto [from, to] = std::minmax(piece_start(i).frame, piece_end(i).frame);
            all.push_back({.from = from - beyond, .to = to + beyond});
        }
        return all;
    }

    // Even-odd crossings of a ray from the cell towards greater heights:
    // only edges that span the cell's frame can cross it. Fewer than three
    // corners enclose nothing.
    float outline_weight(double frame, double height) const {
        if (points_.size() < 3) {
            return 0.0f;
        }
        bool in = false;
        // Each crossed edge flips the answer. In the square (0,0), (10,0), (10,5), (0,5), a cell
        // at frame 4 and height 2 lies below only the edge at height 5, which is one crossing, so
        // it is inside; at height -1 it lies below both edges and is outside.
        for (const std::uint32_t i : columns_.at(frame)) {
            const AxisPoint& a = piece_start(i);
            const AxisPoint& b = piece_end(i);
            // The frame test counts a corner on the cell's frame for one side only, so two edges
            // that meet there are not both counted by mistake. It also rules out edges with equal
            // frames, so the division never has a zero divisor.
            if ((frame < a.frame) != (frame < b.frame) &&
                a.height + (frame - a.frame) * (b.height - a.height) / (b.frame - a.frame) >
                    height) {
                in = !in;
            }
        }
        return in ? 1.0f : 0.0f;
    }

    float stroke_weight(double frame, double height) const {
        // Starts at infinity, so a cell that no piece reaches ends with a weight of 0.
        double nearest = std::numeric_limits<double>::infinity();
        for (const std::uint32_t i : columns_.at(frame)) {
            const AxisPoint& a = piece_start(i);
            const AxisPoint& b = piece_end(i);
            const double dx = b.frame - a.frame;
            const double dy = b.height - a.height;
            const double squared = dx * dx + dy * dy;
            const double qx = frame - a.frame;
            const double qy = height - a.height;
            // The nearest place on the segment, as a share of its length held between its ends.
            // For a segment from (0,0) to (10,0) and a cell at (4,1), t is 0.4 and the distance 1.
            // A segment without length uses its start.
            const double t =
                squared > 0.0 ? std::clamp((qx * dx + qy * dy) / squared, 0.0, 1.0) : 0.0;
            const double d = std::hypot(qx - t * dx, qy - t * dy);
            // A distance that is not a number is passed over, so one bad point does not spoil the
            // whole stroke.
            if (!std::isnan(d)) {
                nearest = std::min(nearest, d);
            }
        }
        // Distances are in margins: up to 1 the weight is 1, at 1.15 it is 0.5, and from 1.3 on it
        // is 0.
        return static_cast<float>(
            std::clamp((BRUSH_FULL + BRUSH_FADE - nearest) / BRUSH_FADE, 0.0, 1.0));
    }

    std::vector<AxisPoint> points_;
    AreaForm form_;
    // Has to be declared after the points and the form: members are built in this order, and
    // reaches() reads both of them.
    PieceColumns columns_;
};

}  // namespace

// Turns the drawn points into a weight function over frame and frequency. Without points the box
// shape is returned.
dsp::RegionShape region_shape(const std::shared_ptr<const PointList>& region,
                              std::uint32_t sample_rate) {
    if (!region) {
        return dsp::box_shape();
    }
    const StrokeMargins margins = region->margins();
    // A stroke is measured in its own margins along each axis, so that an ellipse of frames and
    // height becomes a plain circle for the distance. With a margin of 2400 frames, a cell 2760
    // frames from the line is 1.15 margins away. An outline needs no scaling and divides by 1.
    const double sx = region->stroke ? std::max(margins.frames, LEAST_MARGIN_FRAMES) : 1.0;
    const double sy =
        region->stroke ? std::max(static_cast<double>(margins.height), LEAST_MARGIN_HEIGHT) : 1.0;
    std::vector<AxisPoint> points;
    points.reserve(region->points.size());
    for (const RegionPoint& point : region->points) {
        points.push_back({.frame = static_cast<double>(point.frame) / sx,
                          .height = static_cast<double>(point.height) / sy});
    }
    auto area = std::make_shared<const DrawnArea>(
        std::move(points), region->stroke ? AreaForm::Stroke : AreaForm::Outline);
    // The cell is divided by the same factors as the points, and its frequency is first turned
    // into a height on the spectrum axis, the unit the points were drawn in. The area is shared,
    // so copies of the function do not copy the points.
    return [area = std::move(area), sx, sy, axis = SpectrumAxis(sample_rate)](
               std::uint64_t position, float hz) {
        return area->weight(static_cast<double>(position) / sx, axis.height_of(hz) / sy);
    };
}

namespace {

dsp::RegionOp region_op(jobs::SpectralOp op) {
    switch (op) {
        case jobs::SpectralOp::Quieter:
            return dsp::RegionOp::Quieter;
        case jobs::SpectralOp::Repair:
            return dsp::RegionOp::Repair;
        case jobs::SpectralOp::Remove:
            return dsp::RegionOp::Remove;
        case jobs::SpectralOp::KeepOnly:
            return dsp::RegionOp::KeepOnly;
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return dsp::RegionOp::Quieter;
}

}  // namespace

// ---- Bodies

EditOutcome jobs::apply_rack(EditJob job, const std::vector<RackItem>& items,
                             const std::shared_ptr<const dsp::NoiseProfile>& profile) {
    const std::vector<ChainStep> chain = effects::chain_from_params(items);
    // replace_range works on this copy and returns the selection. On failure the copy is discarded
    // and only the message goes back.
    session::document::File file = job.file;
    std::vector<std::string> notices;
    auto selection = audio_edits::replace_range(file, job.selection, chain, profile,
                                                job.cancelled.get(), &notices);
    if (!selection) {
        return std::unexpected(std::move(selection.error()));
    }
    return EditSuccess{
        .file = std::move(file), .selection = std::move(*selection), .notices = std::move(notices)};
}

EditOutcome jobs::apply_steps(EditJob job, const std::vector<ChainStep>& chain) {
    session::document::File file = job.file;
    std::vector<std::string> notices;
    // Unlike apply_rack, this takes steps that are already built and passes no noise profile.
    auto selection =
        audio_edits::replace_range(file, job.selection, chain, {}, job.cancelled.get(), &notices);
    if (!selection) {
        return std::unexpected(std::move(selection.error()));
    }
    return EditSuccess{
        .file = std::move(file), .selection = std::move(*selection), .notices = std::move(notices)};
}

EditOutcome jobs::convert(EditJob job, std::uint32_t rate, std::size_t channels) {
    const audio::AudioBuffer& source = job.file.audio->buffer();
    const std::uint32_t old_rate = source.sample_rate();
    // Works on a copy, because the document may still be using the source buffer. A step whose
    // value already matches is skipped, so a change of channels alone does not resample.
    audio::AudioBuffer converted = source;
    if (rate != old_rate) {
        auto resampled = dsp::resample(converted, rate);
        if (!resampled) {
            return std::unexpected(resampled.error().fmt());
        }
        converted = std::move(*resampled);
    }
    if (converted.channel_count() != channels) {
        auto remixed = converted.remix(channels);
        if (!remixed) {
            return std::unexpected(remixed.error().fmt());
        }
        converted = std::move(*remixed);
    }
    // Taken after the conversion, because the markers have to fit the length that resampling
    // really produced.
    const std::uint64_t frames = converted.frames();
    std::vector<session::Marker> markers;
    markers.reserve(job.file.markers->size());
    for (const auto& marker : *job.file.markers) {
        session::Marker moved = *marker;
        // The start is limited first, and the length then to what is left after it. This order
        // keeps frames - moved.start from going below zero, and no marker runs past the end.
        moved.start = std::min(rescaled(marker->start, rate, old_rate), frames);
        moved.length = std::min(rescaled(marker->length, rate, old_rate), frames - moved.start);
        markers.push_back(std::move(moved));
    }
    // The selection is reset, as its frames were counted at the previous rate.
    return EditSuccess{
        .file = {.audio = session::document::AudioData::of(
                     std::make_shared<const audio::AudioBuffer>(std::move(converted))),
                 .markers = session::into_shared(std::move(markers))},
        .selection = {},
    };
}

EditOutcome jobs::spectral_fix(EditJob job, SpectralOp op, float attenuation_db) {
    const Selection& selection = job.selection;
    // The fix needs both a frequency band and a range of frames; either one missing is answered
    // with a message and not with an edit.
    if (!selection.band || selection.start >= selection.end) {
        return std::unexpected(std::string(texts::tr(texts::DRAW_AREA_FIRST)));
    }
    audio::AudioBuffer buffer = job.file.audio->buffer();
    const std::uint64_t frames = buffer.frames();
    // The band is sorted here because its ends may come in either order, and the frames are held
    // to the length of the buffer.
    const dsp::Region area{
        .start = std::min(selection.start, frames),
        .end = std::min(selection.end, frames),
        .low_hz = std::min(selection.band->low, selection.band->high),
        .high_hz = std::max(selection.band->low, selection.band->high),
    };
    // One byte for each channel, 1 where the selection includes it, in the buffer's channel order.
    std::vector<std::uint8_t> mask;
    for (const bool chosen :
         audio_edits::selected_channels(selection.channels, buffer.channel_count())) {
        mask.push_back(chosen ? 1 : 0);
    }
    if (auto edited =
            dsp::edit_region(buffer, area, region_shape(selection.region, buffer.sample_rate()),
                             region_op(op), attenuation_db, mask);
        !edited) {
        return std::unexpected(edited.error().fmt());
    }
    // The selection goes back unchanged, so the drawn area stays in place and can be worked on
    // again. The markers are handed over as they were.
    return EditSuccess{
        .file = {.audio = session::document::AudioData::of(
                     std::make_shared<const audio::AudioBuffer>(std::move(buffer))),
                 .markers = job.file.markers},
        .selection = selection,
    };
}

std::expected<jobs::MixedFile, std::string> jobs::mix_for_file(
    const session::Session& session, session::GuardedMediaCache& media,
    const std::optional<session::LoudnessTarget>& target) {
    auto mixed =
        engine::render::mix_with_loudness(session, media, target, [](float) { return true; });
    if (!mixed) {
        return std::unexpected(mixed.error().fmt());
    }
    std::optional<std::string> notice;
    if (target) {
        // A notice can arise only when a loudness target was given and ceiling_hold reports a
        // value for the loudness reached and the target's peak limit.
        if (const auto held = dsp::ceiling_hold(mixed->reached, target->true_peak_db)) {
            notice = texts::ceiling_notice(*held);
        }
    }
    return MixedFile{.audio = std::move(mixed->audio), .notice = std::move(notice)};
}

std::expected<audio::AudioBuffer, std::string> jobs::mixdown(const session::Session& session,
                                                             session::GuardedMediaCache& media) {
    // Without a target mix_for_file makes no notice, so passing on the audio alone loses nothing.
    // An error returns early with its message.
    return std::move(VANTRO_TRY(mix_for_file(session, media, std::nullopt)).audio);
}

// ---- The editor's side

bool Editor::start_edit_job(EditorContext& cx, std::string label, EditBody body, EditDone on_done) {
    // Runs one edit at a time for each document. True means that the job has started, not that it
    // has succeeded. Without an active file it returns false and on_done is not called.
    OpenDocument* document = active_document();
    const session::document::File* file =
        document == nullptr ? nullptr : document->history.audio_file();
    if (file == nullptr) {
        return false;
    }
    if (document->jobs.busy_label) {
        const std::string refusal =
            texts::fill(texts::tr(texts::WORKING_ON), {{"step", *document->jobs.busy_label}});
        show_toast(*services.toasts, refusal);
        // A refused start still reports to on_done, so a caller waiting for the end of its edit
        // hears of it.
        if (on_done) {
            on_done(*this, cx, std::unexpected(refusal));
        }
        return false;
    }
    // Each job gets a flag of its own, held by the document, the job and the waiting task.
    // Cancelling one job therefore cannot touch a later one of the same document.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    document->jobs.busy_label = label;
    document->jobs.edit_cancel = cancel;
    // The body gets the file and selection as they are now, so the document can go on changing
    // while it runs.
    EditJob job{.file = *file, .selection = document->selection, .cancelled = cancel};
    // The id and generation let the completion find the document again and notice whether its
    // content has changed in the meantime. No pointer is kept, as the document may be closed by
    // then.
    const JobStamp stamp{.doc = document->id, .generation = document->generation};
    cx.notify();
    auto outcome =
        cx.app().background().spawn([body = std::move(body), job = std::move(job)]() mutable {
            // Lives on the worker's stack for as long as the body runs, so it covers the body's
            // arithmetic on that thread.
            const dsp::SubnormalsFlushed flushed;
            return body(std::move(job));
        });
    cx.app()
        .spawn([weak = cx.weak_self(), label = std::move(label), stamp, cancel,
                outcome = std::move(outcome),
                on_done = std::move(on_done)](fw::AsyncApp app) mutable -> fw::Task<> {
            EditOutcome result = co_await std::move(outcome);
            // Must come before complete_edit_job. cancel_edit_job has already cleared the label,
            // and a new job may have set its own, which a late completion would wipe out. A
            // cancelled job never calls on_done.
            if (cancel->load()) {
                co_return;
            }
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                editor.complete_edit_job(inner, std::move(label), stamp, std::move(result),
                                         std::move(on_done));
            });
        })
        .detach();
    return true;
}

void Editor::complete_edit_job(EditorContext& cx, std::string label, JobStamp stamp,
                               EditOutcome outcome, EditDone on_done) {
    OpenDocument* document = find_document(stamp.doc);
    // If the document was closed, the result is dropped and on_done is not called.
    if (document == nullptr) {
        return;
    }
    // Cleared before anything else, so the document is free again on each path below, and on_done
    // may start the next job.
    document->jobs.busy_label.reset();
    document->jobs.edit_cancel.reset();
    std::optional<std::string> message;
    if (!outcome) {
        message = std::move(outcome.error());
    } else if (document->generation != stamp.generation) {
        // The result was computed from content that is no longer current; committing it would
        // silently undo whatever was done since.
        message = std::string(texts::tr(texts::FILE_CHANGED));
    } else {
        // Read before the file is moved into the state, as the selection is held to the length of
        // the new audio.
        const std::uint64_t frames = outcome->file.audio->frames();
        session::document::Document state = document->history.current_state();
        state.content = std::move(outcome->file);
        auto committed = document->commit_owned_label(
            std::move(label), std::move(state), clamped_to(std::move(outcome->selection), frames),
            services.clock->now());
        if (!committed) {
            message = std::move(committed.error());
        }
    }
    if (message) {
        show_toast(*services.toasts, *message);
    } else if (outcome) {
        // Notices are shown only when the edit was committed; after a failure the error message
        // stands alone.
        for (const std::string& notice : outcome->notices) {
            show_toast(*services.toasts, notice);
        }
    }
    // The full refresh concerns the active document. For one in the background a redraw is enough.
    if (document == active_document()) {
        refresh_after_edit(cx);
    } else {
        cx.notify();
    }
    // Called last, when the commit, the messages and the refresh are done, with the same error
    // text that the user saw.
    if (on_done) {
        on_done(*this, cx,
                message ? std::expected<void, std::string>(std::unexpected(std::move(*message)))
                        : std::expected<void, std::string>());
    }
}

// Takes effect for the user at once: the document is free for a new job while the cancelled body
// may still be running.
void Editor::cancel_edit_job(EditorContext& cx, std::uint32_t document_id) {
    OpenDocument* document = find_document(document_id);
    if (document == nullptr || !document->jobs.busy_label) {
        return;
    }
    // The flag can be used unchecked because start_edit_job sets it together with the label and
    // both are always cleared together. It is stored before the document lets go of it; the job's
    // own reference keeps it alive.
    document->jobs.edit_cancel->store(true);
    document->jobs.edit_cancel.reset();
    document->jobs.busy_label.reset();
    cx.notify();
}

void Editor::run_named_edit(EditorContext& cx, std::string label, std::vector<RackItem> items) {
    const OpenDocument* document = active_document();
    std::shared_ptr<const dsp::NoiseProfile> profile =
        document == nullptr ? nullptr : document->jobs.noise_profile;
    // Only effects that are switched on count, so a noise reduction that is off does not demand a
    // learned print.
    const bool needs_profile = std::ranges::any_of(items, [](const RackItem& item) {
        return item.on && item.fx == dsp::EffectKind::NoiseReduction;
    });
    if (needs_profile && !profile) {
        show_toast(*services.toasts, std::string(texts::tr(texts::LEARN_NOISE_FIRST)));
        return;
    }
    // Decided before the start, because the selection may be different by the time the job ends
    // and the message must describe the range that was used.
    const bool whole = document == nullptr || document->selection.end <= document->selection.start;
    (void)start_edit_job(
        cx, std::move(label),
        [items = std::move(items), profile](EditJob job) {
            return jobs::apply_rack(std::move(job), items, profile);
        },
        [whole](Editor& editor, EditorContext&, const std::expected<void, std::string>& result) {
            // A failure needs no message here, as start_edit_job or complete_edit_job has already
            // shown one.
            if (result) {
                show_toast(*editor.services.toasts,
                           std::string(whole ? texts::tr(texts::APPLIED_TO_WHOLE_FILE)
                                             : texts::tr(texts::APPLIED_TO_SELECTION)));
            }
        });
}

}  // namespace sound_app::editor
