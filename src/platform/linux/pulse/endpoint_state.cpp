/*
 * Finds which directions a card's ports offer while its active profile is missing or has neither
 * sinks nor sources. For other cards, the result stays as CardSides starts out.
 */
#include "platform/linux/pulse/endpoint_state.h"

namespace {

bool ProfileIsOff(const pa_card_profile_info2* profile) {
    return profile == nullptr || (profile->n_sinks == 0 && profile->n_sources == 0);
}

}  // namespace

CardSides DisabledCardSides(const pa_card_info& card) {
    CardSides sides;
    if (!ProfileIsOff(card.active_profile2) || card.ports == nullptr) return sides;
    // A null entry ends the list even before n_ports is reached.
    for (uint32_t i = 0; i < card.n_ports && card.ports[i] != nullptr; ++i) {
        if (card.ports[i]->direction == PA_DIRECTION_OUTPUT) sides.render = true;
        if (card.ports[i]->direction == PA_DIRECTION_INPUT) sides.capture = true;
    }
    return sides;
}
