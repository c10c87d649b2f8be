#pragma once

// The slideshow's filter and transition services and the actions that the
// settings pages run, added to a PageWorld: the view moves, the theme
// choices, the preference writes and the filter and transition choices.

namespace pagetest {

// Registers and starts the two slideshow services and registers the
// actions. The PageWorld's TerminateAll ends them.
void AddSettingPageServices();

} // namespace pagetest
