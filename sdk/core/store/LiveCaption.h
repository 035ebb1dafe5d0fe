#pragma once
// The automatic on-screen caption of a live channel: "device:channel" in red at the top left.

#include <string>

#include "sdk/include/Sendral.h"

class CDataStore;

// Fills the caption of the channel from the titles in the store's organisation (the text cut to
// fit the record). False, with the record untouched, when the channel or its device is unknown.
bool MakeChannelCaption(CDataStore& store, const std::string& channelId,
                        P_CLIENT_OSD_INFO_TXT* caption);
