#pragma once
// Registers the pictures compiled into the widget library (title-bar buttons, logo, slider and
// search-box icons). Widgets that use them call it; it is cheap after the first call.
void ensureWidgetResources();
