#pragma once
// Registers the pictures compiled into the foundation library (the default skin's icons under
// ":/release/skin/Rovana/icon/"). A static library's resources are only linked in when a
// program asks for them: call this once, early in main(). Further calls do nothing.
void initFoundationResources();
