#pragma once
// The documents the controller keeps for the pages: the server-held monitor scheme and alarm
// documents, the alarm scheme document and the decoder stores, with the monitor-plan menu. One
// instance inside CClient for its whole life. GUI thread.

#include "client/services/tour/CameraLayoutManager.h"
#include "client/services/tour/DecoderPreProgram.h"
#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmGlobal.h"
#include "common/xml/AlarmLink.h"
#include "common/xml/AlarmScheme.h"
#include "common/xml/MonitorScheme.h"

class QActionGroup;
class QSignalMapper;

struct CClientDocuments {
    XMLMonitorSchemeParser monitorScheme;
    XMLAlarmGlobalParser alarmGlobal;
    XMLAlarmEnableParser alarmEnable;
    XMLAlarmLinkParser alarmLink;
    XMLAlarmSchemeParser alarmScheme;
    CXmlDecoderPreProgramManager preProgram;
    CXmlCameraLayoutManager cameraLayout;
    // The buffer every upload prints its document into (1 MiB; tests make it smaller).
    int printBufferBytes = 1 << 20;
    QActionGroup* planActions = nullptr;  // owned by CClient (its child)
    QSignalMapper* planMapper = nullptr;  // owned by CClient (its child)
};
