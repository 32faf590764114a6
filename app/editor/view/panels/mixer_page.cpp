/*
 * Draws the mixer page of a session: a card for each track with its name, meter, volume and send
 * to the shared room, then a card for the master. Values come in from the session and the editor's
 * meter record at drawing time; slider moves go out through update_editor, so the page keeps no
 * state of its own.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/editor/commands/session_tracks.hpp"
#include "app/editor/commands/track_effects.hpp"
#include "app/editor/view/panels/right_panel.hpp"
#include "app/editor/view/panels/rows.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "app/editor/view/transport/level_meter.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/slider/slider.hpp"

namespace sound_app::editor::view::panels {
namespace {

// The level meter at the mixer's 90 px.
fw::AnyElement meter(std::string id, float level, float peak, fw::App& app) {
    return fw::into_any_element(fw::div()
                                    .id(std::move(id))
                                    .w(90)
                                    .flex_shrink_0()
                                    .child(transport::level_meter(level, peak, app)));
}

fw::Div name_and_meter(std::string name, fw::AnyElement meter_element,
                       const ui::palette::Palette& palette) {
    // The zero minimum width lets the name shrink below its natural width, which truncation needs
    // before it can cut a long one. The meter does not shrink, so it keeps its size beside such a
    // name.
    return fw::div()
        .flex()
        .flex_row()
        .justify_between()
        .items_center()
        .gap(8)
        .child(text(std::move(name), TITLE, palette.text).min_w(0).truncate())
        .child(std::move(meter_element));
}

// A track without an entry in the meter record reads as level 0. The lookup uses find, so asking
// for a missing track adds nothing to the map.
float track_level(const Editor& editor, std::uint64_t track_id) {
    const auto found = editor.meters.track_levels.find(track_id);
    return found != editor.meters.track_levels.end() ? found->second : 0.0f;
}

// The part the track faders and the master fader have in common. It has no on_change yet: the
// caller adds the handler that says whose volume is set, then renders it.
ui::components::slider::Slider volume_slider(fw::ElementId id, float volume_db) {
    return ui::components::slider::Slider(std::move(id),
                                          std::string(panels::PanelTexts::current().volume))
        .unit("dB")
        .range(-40, 12)
        .default_value(0)
        .step(1)
        .decimals(1)
        .value(volume_db);
}

// The level of the track's first send to the session's first bus, the
// shared room; the slider's floor when there is none.
constexpr float NO_SEND_DB = -60.0f;
float room_send_db(const session::Session& session, const session::Track& track) {
    if ((*session.buses).empty()) {
        return NO_SEND_DB;
    }
    // The first bus alone counts as the room. With buses 7 and 9, a track that sends just to 9 has
    // no match here and reads -60.
    const std::uint64_t room = (*session.buses).front()->id;
    const auto send = std::ranges::find(track.sends, room, &session::Send::bus);
    return send != track.sends.end() ? send->level_db : NO_SEND_DB;
}

fw::AnyElement room_send_slider(const session::Session& session, const session::Track& track,
                                std::size_t index, const EditorRef& handle, fw::Window& window,
                                fw::App& app) {
    const panels::PanelTexts& t = panels::PanelTexts::current();
    // The floor is also the default value, so a slider put back to its default shows the same -60
    // as a track with no send.
    return ui::components::slider::Slider(fw::ElementId("mixer-send", index),
                                          std::string(t.to_shared_room))
        .unit("dB")
        .range(NO_SEND_DB, 0)
        .default_value(NO_SEND_DB)
        .step(1)
        .decimals(0)
        .value(room_send_db(session, track))
        .tip({.label = std::string(t.to_shared_room),
              .description = std::string(t.send_tip),
              .also_called = std::string(t.send_also_called)})
        .on_change([handle, id = track.id](double db, fw::Window&, fw::App& a) {
            // The id was copied into the handler because the track reference is not kept beyond
            // the drawing. The slider reports a double, which is narrowed to the float the command
            // takes.
            update_editor(handle, a, [id, db](Editor& e, EditorContext& cx) {
                commands::set_room_send(e, cx, id, static_cast<float>(db));
            });
        })
        .render(window, app);
}

}  // namespace

fw::AnyElement mixer_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                          fw::App& app) {
    fw::Div column = fw::div().id("mixer-page").flex().flex_col().p(16).gap(10);
    const OpenDocument* document = editor.active_document();
    // Null both when no document is open and when the active one has no session; either way the
    // page stays an empty column.
    const session::Session* session = document ? document->history.session() : nullptr;
    if (session == nullptr) {
        return fw::into_any_element(std::move(column));
    }
    const panels::PanelTexts& t = panels::PanelTexts::current();
    const ui::palette::Palette& palette = ui::palette::current(app);
    column = std::move(column).child(rows::caption(std::string(t.mixer_caption), window, app));
    // Counts in track order to tell the cards' element ids apart. The handlers use the track's id
    // instead, which still names the same track if the order has changed by the time a slider
    // moves.
    std::size_t index = 0;
    for (const session::Shared<session::Track>& track : *session->tracks) {
        const std::uint64_t id = track->id;
        // A track card passes 0 as its peak; the held peak is shown on the master card.
        column = std::move(column).child(
            card(app)
                .id(fw::ElementId("mixer-track", index))
                .child(name_and_meter(
                    track->name, meter("mixer-meter", track_level(editor, id), 0, app), palette))
                .child(volume_slider(fw::ElementId("mixer-volume", index), track->strip.volume_db)
                           .on_change([handle, id](double db, fw::Window&, fw::App& a) {
                               update_editor(handle, a, [&](Editor& e, EditorContext& cx) {
                                   e.set_track_volume(cx, id, static_cast<float>(db),
                                                      panels::PanelTexts::current().volume);
                               });
                           })
                           .render(window, app))
                .child(room_send_slider(*session, *track, index, handle, window, app)));
        ++index;
    }
    const MeterRecord& meters = editor.meters;
    // A right level that is NaN has nothing to compare, so the left one is shown by itself. Left
    // 0.4 with right 0.6 gives 0.6; left 0.4 with right NaN gives 0.4.
    const float master = std::isnan(meters.output_right)
                             ? meters.output_left
                             : std::max(meters.output_left, meters.output_right);
    // Built after the loop, so the master card comes last and is there even when the session has
    // no tracks. It has no send slider.
    return fw::into_any_element(std::move(column).child(
        card(app)
            .id("mixer-master")
            .child(name_and_meter(std::string(t.master),
                                  meter("master-meter", master, meters.held_peak, app), palette))
            .child(volume_slider(fw::ElementId("master-volume"), session->master.volume_db)
                       .on_change([handle](double db, fw::Window&, fw::App& a) {
                           update_editor(handle, a, [db](Editor& e, EditorContext& cx) {
                               commands::set_master_volume(e, cx, static_cast<float>(db));
                           });
                       })
                       .render(window, app))));
}

}  // namespace sound_app::editor::view::panels
