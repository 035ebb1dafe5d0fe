#pragma once
// The picture-map view's compiled-in pictures (markers, panel buttons, navigator toggle).

// Registers them once; the view calls it when it is built. GUI thread.
void ensurePictureMapResources();
