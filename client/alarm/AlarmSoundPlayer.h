#pragma once
// The alarm sound of the desktop: the alarm manager plays its sound files through QSound.

// Gives the controller's alarm manager (CClient::alarms()) the player that plays a sound file once
// with QSound, without blocking; nothing when there is no manager. GUI thread.
void installAlarmSoundPlayer();
