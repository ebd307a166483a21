/*
 * Keeps callbacks that re-read texts and runs them slot by slot after a language change. The list
 * and each Registration share ownership of an Observer: the Registration switches it off, and the
 * list drops switched-off observers when it prunes, on the next Register or at the end of
 * RefreshAll. ChangeLanguage loads the table first, so that the callbacks already read the new
 * words.
 */
#include "core/texts/language_refresh.h"

#include "core/texts/text_table.h"

#include <algorithm>
#include <vector>

namespace qm {

struct LanguageRefreshList::Registration::Observer {
    LanguageRefreshSlot slot;
    std::function<void()> refresh;
    bool active = true;
};

struct LanguageRefreshList::State {
    std::vector<std::shared_ptr<Registration::Observer>> observers;  // registration order
    std::function<void()> save;

    void Prune() {
        std::erase_if(observers, [](const auto& observer) { return !observer->active; });
    }
};

LanguageRefreshList::Registration::Registration(std::shared_ptr<Observer> observer)
    : m_observer(std::move(observer)) {}

// Resets first so that the observer held until now is unregistered. Moving the pointer alone would
// leave that observer active in the list with no handle left to stop it.
LanguageRefreshList::Registration& LanguageRefreshList::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        Reset();
        m_observer = std::move(other.m_observer);
    }
    return *this;
}

LanguageRefreshList::Registration::~Registration() { Reset(); }

void LanguageRefreshList::Registration::Reset() {
    // The list drops inactive observers on its next registration or refresh; clearing the
    // callback here releases whatever it captured at once.
    if (m_observer) {
        m_observer->active = false;
        m_observer->refresh = nullptr;
        m_observer.reset();
    }
}

bool LanguageRefreshList::Registration::IsActive() const { return m_observer && m_observer->active; }

LanguageRefreshList::LanguageRefreshList() : m_state(std::make_shared<State>()) {}

LanguageRefreshList::~LanguageRefreshList() = default;

LanguageRefreshList::Registration LanguageRefreshList::Register(LanguageRefreshSlot slot,
                                                                std::function<void()> refresh) {
    m_state->Prune();
    auto observer = std::make_shared<Registration::Observer>(Registration::Observer{slot, std::move(refresh)});
    m_state->observers.push_back(observer);
    return Registration(std::move(observer));
}

void LanguageRefreshList::SetSaveSettings(std::function<void()> save) { m_state->save = std::move(save); }

void LanguageRefreshList::RefreshAll() const {
    // Work on a copy: observers may register or unregister while they run.
    auto ordered = m_state->observers;
    // The sort must be stable: equal slots keep their order in the vector, which is the order of
    // registration.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a->slot < b->slot; });
    for (const auto& observer : ordered) {
        // The copy still holds observers that an earlier callback has unregistered, so the flag is
        // tested just before each call.
        if (observer->active && observer->refresh) {
            auto refresh = observer->refresh;  // survives the observer unregistering itself
            refresh();
        }
    }
    m_state->Prune();
    if (m_state->save) {
        // The copy keeps the callable alive if it calls SetSaveSettings while it runs.
        auto save = m_state->save;
        save();
    }
}

void LanguageRefreshList::ChangeLanguage(UiTexts& texts, const QString& languageFilePath) const {
    texts.LoadLanguage(languageFilePath);
    RefreshAll();
}

}  // namespace qm
