/*
 * Keeps the installed lookup in one atomic pointer that each TextGetter call reads afresh, so
 * getters made earlier follow a new lookup too.
 */
#include "sound/dsp/effects/interface_text.hpp"

#include <atomic>

namespace dsp {

namespace {

std::atomic<Translate> current_translate{nullptr};

}  // namespace

void set_translate(Translate translate) {
    current_translate.store(translate, std::memory_order_release);
}

std::string_view TextGetter::operator()() const {
    const Translate translate = current_translate.load(std::memory_order_acquire);
    return translated_ && translate != nullptr ? translate(english_) : english_;
}

}  // namespace dsp
