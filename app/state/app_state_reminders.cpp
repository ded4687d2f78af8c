/*
 * Gives the reminder lead from the settings, or 5 when none are attached.
 */
#include "state/app_state.h"

#include "state/settings_state.h"

namespace brintle {

namespace {

constexpr int kDefaultLead = 5;

} // namespace

int AppState::reminderLead() const
{
    return m_settings ? m_settings->reminderLead() : kDefaultLead;
}

} // namespace brintle
