#pragma once
// One harness for every view test: a real app on the headless platform
// with the program's themes, palettes and icons, a window with the pack's
// root drawing a view over a fake state, and the test's hands on it (find
// by id, pointer and keys through the framework's input path, the
// accessibility tree).

#include <optional>
#include <string>
#include <utility>

#include "app/ui/components/assets/assets.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "framework/pack/root.hpp"
#include "framework/testing/element_window.hpp"

namespace ui::testing {

using fw::testing::ElementRef;
using fw::testing::TestApp;
using ViewWindow = fw::testing::TestWindow<fw::pack::Root>;

// The state a view under test reads and its callbacks write, standing in
// for the editor's: an entity, so that a change draws the window again.
template <class T>
struct FakeState {
    T value;
};

template <class T>
class Fake {
public:
    Fake(fw::App& app, T initial)
        : entity_(app.new_entity<FakeState<T>>(
              [&](fw::Context<FakeState<T>>&) { return FakeState<T>{std::move(initial)}; })) {}

    // The value as a view reads it while it renders: a later change of it
    // draws the window again.
    const T& read(fw::Window& window, fw::App& app) const {
        fw::frame_of(window).note_rendered_view(entity_.id());
        return entity_.read(app).value;
    }
    const T& get(fw::App& app) const { return entity_.read(app).value; }
    // f(T&) changes it; the views that read it draw again.
    template <class F>
    void change(fw::App& app, F&& f) const {
        entity_.update(app, [&](FakeState<T>& s, fw::Context<FakeState<T>>& cx) {
            f(s.value);
            cx.notify();
        });
    }
    void set(fw::App& app, T value) const {
        change(app, [&](T& v) { v = std::move(value); });
    }

private:
    fw::Entity<FakeState<T>> entity_;
};

enum class Theme : std::uint8_t { Light, Dark };

std::string_view theme_name(Theme theme);

// The program's look in a test app: the pack's themes with the program's
// overrides, the appearance, and the own icons before the pack's.
class ViewHarness {
public:
    // On an app of its own.
    ViewHarness();
    // On an app a fixture already holds, such as the editor core's editor
    // with its faked services, so that views can be built over that state.
    explicit ViewHarness(TestApp& app);
    ViewHarness(const ViewHarness&) = delete;
    ViewHarness& operator=(const ViewHarness&) = delete;

    TestApp& app() { return app_; }

    template <class T>
    Fake<T> fake(T initial) {
        return Fake<T>(app_, std::move(initial));
    }

    // Switches the appearance; every window draws again.
    void set_theme(Theme theme);

    // A window of `size` whose pack root draws `build(Window&, App&)` each
    // frame; fixed-width text (half the font size a character) unless the
    // app was given other services first.
    template <class F>
    ViewWindow open(fw::Size size, F build) {
        use_headless_services();
        return app_.open_window(
            size, fw::pack::with_root([build = std::move(build)](fw::Window&, fw::App& a) mutable {
                return a.new_entity<fw::testing::ElementRoot>(
                    [&](fw::Context<fw::testing::ElementRoot>&) {
                        return fw::testing::ElementRoot{
                            [build = std::move(build)](fw::Window& w, fw::App& x) mutable {
                                return fw::into_any_element(build(w, x));
                            }};
                    });
            }));
    }

private:
    void install_look();
    void use_headless_services();

    std::optional<TestApp> owned_;
    TestApp& app_;
};

// The accessibility node of the element found at `path` (its id path ends
// so); fatal when none or several.
fw::AccessNode access_node(ViewWindow& window, const fw::ElementPath& path);

}  // namespace ui::testing
