#pragma once
// The wall's compiled-in pictures (":/resources/images/..." and the tab arrows). The wall and
// its surfaces call this themselves; calling it more than once does nothing more.
void initWallResources();
