#pragma once

#include "framework/core/QXResult.h"

#include <string>
#include <vector>

// The slideshow's filter and transition choices as the settings pages show
// them: every registered one in the service's order, and the stored
// choice. An absent or empty stored name is a random pick on every slide.
struct QXSlideshowChoice {
    std::wstring uniqueName;
    std::wstring displayName;
};

struct QXSlideshowChoices {
    std::vector<QXSlideshowChoice> items;
    std::wstring current; // the stored unique name; empty for random
};

// NotAvailable without the service.
QXResult ReadSlideshowFilterChoices(QXSlideshowChoices& choices);
QXResult ReadSlideshowTransitionChoices(QXSlideshowChoices& choices);

// The display name of the current choice: empty for random, the stored name
// itself when no registered one has it.
std::wstring CurrentChoiceDisplayName(const QXSlideshowChoices& choices);
