#include "mainwindow/ListMemo.h"

#include "platform/SettingsStore.h"

namespace dorvane {

namespace {

DRVLocationList copiesOf(const DRVLocationList& locations) {
    DRVLocationList copies;
    copies.reserve(locations.size());
    for (const auto& location : locations) {
        copies.push_back(std::make_shared<DRVLocation>(*location));
    }
    return copies;
}

}  // namespace

bool ListMemo::holds(const Inputs& inputs) const {
    return m_made != 0 && m_inputs.settings && inputs.settings &&
           inputs.environment == m_inputs.environment && inputs.font == m_inputs.font &&
           inputs.settings->readsTheSameAs(*m_inputs.settings) && inputs.events == m_inputs.events;
}

void ListMemo::remember(std::uint64_t made, Inputs inputs, const DRVProcessedEvents& processed) {
    m_made = made;
    m_inputs = std::move(inputs);
    m_processed.finalEventArray = processed.finalEventArray;
    // Copies made before the window gets the tallies and ticks them.
    m_processed.finalLocationArray = copiesOf(processed.finalLocationArray);
    m_processed.incompleteFrom = processed.incompleteFrom;
}

DRVProcessedEvents ListMemo::processed() const {
    return {m_processed.finalEventArray, copiesOf(m_processed.finalLocationArray),
            m_processed.incompleteFrom};
}

}  // namespace dorvane
