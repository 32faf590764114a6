/*
 * Edits a session's tracks, clips and media list, and builds the sessions a user starts from.
 * Lists and their entries are shared handles, so a change asks for a mutable list first and then
 * for a mutable entry; where nothing would change, set_fade and drop_unused_media ask for neither.
 * New tracks and clips take their ids from one counter in the session. Adding clips sorts the
 * track and then crossfades its overlaps.
 */
#include "sound/document/session.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace session {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b;
    // A wrapped sum is smaller than either operand: the maximum less 5, plus 10, wraps to 4 and
    // becomes the maximum. Without this a clip near the top of the range would end before it
    // starts.
    return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

Clip new_clip(std::uint64_t id, std::uint64_t media, std::string name, std::uint64_t start,
              std::uint64_t length) {
    Clip clip;
    clip.id = id;
    clip.name = std::move(name);
    clip.media = media;
    clip.start = start;
    clip.length = length;
    return clip;
}

// Sets a fade only when it differs, so clips that already fade as asked stay
// shared with older states.
void set_fade(Track& track, std::size_t position, Fade Clip::* which, Fade fade) {
    if ((*track.clips)[position].get().*which != fade) {
        Clip::make_mut(track.clips_mut()[position]).*which = fade;
    }
}

}  // namespace

void Automation::set_point(std::uint64_t at, float value) {
    // Relies on the points being in ascending order, and keeps them so: the place found is either
    // the point at this position or where a new one belongs.
    const auto place = std::ranges::lower_bound(points, at, {}, &AutoPoint::at);
    if (place != points.end() && place->at == at) {
        place->value = value;
        // A point that is set again loses the curve it had.
        place->curve = Curve::Linear;
    } else {
        points.insert(place, AutoPoint{at, value, Curve::Linear});
    }
}

std::uint64_t Clip::end() const {
    return saturating_add(start, length);
}

void Track::normalize_clips() {
    // Sorting copies leaves the present list, which older states may share, as it is.
    std::vector<Clip> copies;
    copies.reserve(clips->size());
    for (const auto& clip : *clips) {
        copies.push_back(*clip);
    }
    // Stable, so clips with the same start keep their order.
    std::ranges::stable_sort(copies, {}, &Clip::start);
    clips = clips::into_shared(std::move(copies));
}

void Track::crossfade_overlaps(FadeShape shape) {
    const std::size_t count = clips->size();
    // Indices are sorted instead of clips, so the track's own list keeps its order.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [this](std::size_t i) { return (*clips)[i]->start; });
    for (std::size_t k = 1; k < count; ++k) {
        const Clip& a = *(*clips)[order[k - 1]];
        const Clip& b = *(*clips)[order[k]];
        // The smaller end matters when one clip lies inside the other: with a at 0 to 100 and b at
        // 20 to 50, the overlap ends at 50 and both fades are 30 long.
        const std::uint64_t overlap_end = std::min(a.end(), b.end());
        // Clips that only touch have no overlap, and their fades stay as they were.
        if (b.start < overlap_end) {
            // Computed before either fade is set: set_fade may put new copies in the list, so a
            // and b are not read after this.
            const Fade fade{overlap_end - b.start, shape};
            set_fade(*this, order[k - 1], &Clip::fade_out, fade);
            set_fade(*this, order[k], &Clip::fade_in, fade);
        }
    }
}

std::uint64_t Session::draw_id() {
    // The id 0 is never given out; a counter at 0 starts from 1.
    const std::uint64_t id = next_id == 0 ? 1 : next_id;
    next_id = id + 1;
    return id;
}

// The end of the last clip over all tracks, 0 when there are no clips. Clips are compared by end,
// since the one that starts last need not end last.
std::uint64_t Session::end_frame(const SharedList<Track>& tracks) {
    std::uint64_t end = 0;
    for (const auto& track : *tracks) {
        for (const auto& clip : *track->clips) {
            end = std::max(end, clip->end());
        }
    }
    return end;
}

void Session::insert_track(SharedList<Track>& tracks, std::size_t position, Track track) {
    auto& list = tracks.make_mut();
    // A position past the end appends.
    position = std::min(position, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(position),
                Shared<Track>(std::move(track)));
}

std::uint64_t Session::add_track(std::string name, TrackKind kind,
                                 std::optional<std::size_t> after_index) {
    Track track;
    track.id = draw_id();
    track.name = std::move(name);
    track.kind = kind;
    track.channels = kind == TrackKind::Dialogue ? 1 : 2;
    if (kind == TrackKind::Music) {
        track.ducking = Ducking{10.0f};
    }
    track.crossfade = FadeShape::EqualPower;
    // Read now, because the track is moved into the list before the return.
    const std::uint64_t id = track.id;
    const std::size_t count = tracks->size();
    // With three tracks, an index of 0 inserts at 1, while 2 or no index appends at 3.
    const bool after = after_index && *after_index + 1 < count;
    insert_track(tracks, after ? *after_index + 1 : count, std::move(track));
    return id;
}

AddedClip Session::add_clip(std::size_t track_index, std::uint64_t media, std::string name,
                            std::uint64_t start, std::uint64_t length) {
    const NewClip clip{media, std::move(name), start, length};
    // The result has one entry for each clip passed in, so there is always a first one.
    return add_clips(track_index, std::span(&clip, 1)).front();
}

std::vector<AddedClip> Session::add_clips(std::size_t track_index, std::span<const NewClip> clips) {
    std::vector<AddedClip> added;
    added.reserve(clips.size());
    // Ids are drawn even when the track does not exist; the entries are then marked false and no
    // clip is added.
    for (std::size_t i = 0; i < clips.size(); ++i) {
        added.push_back({track_index < tracks->size(), draw_id()});
    }
    if (track_index >= tracks->size() || clips.empty()) {
        return added;
    }
    Track& track = Track::make_mut(tracks_mut()[track_index]);
    auto& list = track.clips_mut();
    list.reserve(list.size() + clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const NewClip& clip = clips[i];
        list.emplace_back(new_clip(added[i].id, clip.media, clip.name, clip.start, clip.length));
    }
    // Sorting may move the new clips away from the end, so the result names them by id and not by
    // position.
    track.normalize_clips();
    track.crossfade_overlaps(track.crossfade);
    return added;
}

std::uint64_t Session::intern_media(MediaRef record) {
    // A fingerprint of size 0 is never matched, so each such record gets its own entry.
    if (!media->empty() && record.fingerprint.size != 0) {
        const auto same = std::ranges::find_if(*media, [&record](const Shared<MediaRef>& entry) {
            return entry->fingerprint.size == record.fingerprint.size &&
                   entry->fingerprint.hash == record.fingerprint.hash;
        });
        if (same != media->end()) {
            // The new record is dropped together with its id and path, so clips must use the
            // returned id and not the one they passed in.
            return (*same)->id;
        }
    }
    const std::uint64_t id = record.id;
    media_mut().emplace_back(std::move(record));
    return id;
}

void Session::drop_unused_media() {
    std::vector<std::uint64_t> used;
    for (const auto& track : *tracks) {
        for (const auto& clip : *track->clips) {
            used.push_back(clip->media);
        }
    }
    // Sorted for the binary search below; repeated ids do no harm there.
    std::ranges::sort(used);
    const auto is_used = [&used](const Shared<MediaRef>& entry) {
        return std::ranges::binary_search(used, entry->id);
    };
    // Returns before asking for a mutable list, so an unchanged media list stays shared.
    if (std::ranges::all_of(*media, is_used)) {
        return;
    }
    std::erase_if(media_mut(),
                  [&is_used](const Shared<MediaRef>& entry) { return !is_used(entry); });
}

void Session::add_default_compressor(std::uint64_t track_id) {
    const auto found = std::ranges::find_if(
        *tracks, [track_id](const Shared<Track>& track) { return track->id == track_id; });
    // An unknown track id changes nothing.
    if (found == tracks->end()) {
        return;
    }
    // The iterator belongs to the list as it was read, which mutable access may replace, so the
    // track is looked up again by position.
    const auto position = static_cast<std::size_t>(found - tracks->begin());
    Track& track = Track::make_mut(tracks_mut()[position]);
    const Compressor compressor{.threshold_db = -20.0f,
                                .ratio = 3.0f,
                                .attack_ms = 10.0f,
                                .release_ms = 150.0f,
                                .knee_db = 6.0f,
                                .makeup_db = 0.0f};
    // Goes after the inserts already there; a second call adds a second compressor.
    track.inserts.push_back(Insert{Effect{compressor}, true, {}});
}

Session Session::podcast_episode(std::uint32_t sample_rate, const EpisodeNames& names) {
    Session session(sample_rate);
    session.add_track(names.host, TrackKind::Dialogue);
    session.add_track(names.guest, TrackKind::Dialogue);
    session.add_track(names.music, TrackKind::Music);
    session.add_track(names.sound_effects, TrackKind::Effects);
    // The second marker stands at 30 seconds, counted in frames: 1440000 at a sample rate of
    // 48000.
    session.markers = markers::into_shared({
        Marker{names.intro, 0, 0, {}},
        Marker{names.interview, std::uint64_t{sample_rate} * 30, 0, {}},
    });
    session.loudness_target = LoudnessTarget{-16.0, -1.0};
    return session;
}

namespace {

struct DefaultTrack {
    std::string name;
    TrackKind kind;
};

// Numbers start at 1. The first four tracks have fixed roles, and later ones take the numbered
// name.
DefaultTrack default_track(std::size_t number, const DefaultTrackNames& names) {
    switch (number) {
        case 1:
            return {names.voice, TrackKind::Dialogue};
        case 2:
            return {names.voice + " 2", TrackKind::Dialogue};
        case 3:
            return {names.music, TrackKind::Music};
        case 4:
            return {names.sound_effects, TrackKind::Effects};
        default:
            break;
    }
    std::string name = names.numbered;
    constexpr std::string_view placeholder = "{n}";
    // "Track {n}" becomes "Track 5" for the fifth track. Only the first placeholder is replaced,
    // and a text without one is used as it stands.
    if (const auto at = name.find(placeholder); at != std::string::npos) {
        name.replace(at, placeholder.size(), std::to_string(number));
    }
    return {std::move(name), TrackKind::Other};
}

}  // namespace

Session Session::with_track_count(std::uint32_t sample_rate, std::size_t count,
                                  const DefaultTrackNames& names) {
    Session session(sample_rate);
    // A count of 0 still gives one track.
    const std::size_t tracks = std::clamp<std::size_t>(count, 1, MAX_DEFAULT_TRACKS);
    for (std::size_t number = 1; number <= tracks; ++number) {
        auto [name, kind] = default_track(number, names);
        session.add_track(std::move(name), kind);
    }
    return session;
}

}  // namespace session
