/*
 * Keeps the operation table in one macro and derives the numeric operation ids from it, so that a
 * number and its name are written down once. The macro takes the name of another macro and applies
 * it to each row; a user defines that row macro, expands the table and undefines it again, as the
 * enum at the end does. Here only id and name are used, and the class columns vanish in the
 * expansion, so the request and response classes need not be declared to include this header. An
 * expansion that does use those columns must have the classes declared first.
 */
#pragma once
// The platform's 135 operations, one row each, in table order: id, name (the word of the
// Data_Param line and of the request target), request class, response class. Rows whose classes
// are not built yet name the placeholders CYQPendingRequest<id> / CYQPendingResponse<id>; giving
// such an operation its classes means replacing the two names in its row.
//
// Scans over the table run in this order; ids and names are unique, so the order changes no
// lookup result.

#include <cstdint>

// Ids are neither dense nor sorted: 15, 16, 18, 19, 73 and 116 have no row, 110 and 111 stand
// before 109 and 108, and 137 before 135. A row's position therefore says nothing about its id,
// and an array indexed by id needs 142 places, not 135. Classes are not unique either:
// CYQCUPointResponse serves 78 and 79, CYQCUMatrixStopResponse serves 89 and 95, so a response
// class alone does not identify an operation. Rows 79 and 89 pair a placeholder request with a
// real response, so the two columns must be looked at separately.
#define CYQ_OPERATION_ROWS(X)                                                                  \
    X(1, loginSvr, CYQPendingRequest<1>, CYQPendingResponse<1>)                                \
    X(2, logoutSvr, CYQPendingRequest<2>, CYQPendingResponse<2>)                               \
    X(3, heartbeat, CYQPendingRequest<3>, CYQPendingResponse<3>)                               \
    X(4, addCamera, CYQPendingRequest<4>, CYQPendingResponse<4>)                               \
    X(5, deleteCamera, CYQPendingRequest<5>, CYQPendingResponse<5>)                            \
    X(6, suspendCamera, CYQPendingRequest<6>, CYQPendingResponse<6>)                           \
    X(7, resumeCamera, CYQPendingRequest<7>, CYQPendingResponse<7>)                            \
    X(8, addClient, CYQPendingRequest<8>, CYQPendingResponse<8>)                               \
    X(9, deleteClient, CYQPendingRequest<9>, CYQPendingResponse<9>)                            \
    X(10, suspendClient, CYQPendingRequest<10>, CYQPendingResponse<10>)                        \
    X(11, resumeClient, CYQPendingRequest<11>, CYQPendingResponse<11>)                         \
    X(12, getMTSConfig, CYQPendingRequest<12>, CYQPendingResponse<12>)                         \
    X(13, setMTSConfig, CYQPendingRequest<13>, CYQPendingResponse<13>)                         \
    X(14, startRecord, CYQPendingRequest<14>, CYQPendingResponse<14>)                          \
    X(17, stopRecord, CYQPendingRequest<17>, CYQPendingResponse<17>)                           \
    X(20, startPlayback, CYQPendingRequest<20>, CYQPendingResponse<20>)                        \
    X(21, deleteRecord, CYQPendingRequest<21>, CYQPendingResponse<21>)                         \
    X(22, addDiskConfig, CYQPendingRequest<22>, CYQPendingResponse<22>)                        \
    X(23, deleteDiskConfig, CYQPendingRequest<23>, CYQPendingResponse<23>)                     \
    X(24, getSSConfig, CYQPendingRequest<24>, CYQPendingResponse<24>)                          \
    X(25, setSSConfig, CYQPendingRequest<25>, CYQPendingResponse<25>)                          \
    X(26, changePassword, CYQPendingRequest<26>, CYQPendingResponse<26>)                       \
    X(27, changeSesKey, CYQPendingRequest<27>, CYQPendingResponse<27>)                         \
    X(28, timeSync, CYQPendingRequest<28>, CYQPendingResponse<28>)                             \
    X(29, msgSubscribe, CYQPendingRequest<29>, CYQPendingResponse<29>)                         \
    X(30, msgNotify, CYQPendingRequest<30>, CYQPendingResponse<30>)                            \
    X(31, rebootSvr, CYQPendingRequest<31>, CYQPendingResponse<31>)                            \
    X(32, suspendSvr, CYQPendingRequest<32>, CYQPendingResponse<32>)                           \
    X(33, resumeSvr, CYQPendingRequest<33>, CYQPendingResponse<33>)                            \
    X(34, startDevSes, CYQPendingRequest<34>, CYQPendingResponse<34>)                          \
    X(35, stopDevSes, CYQPendingRequest<35>, CYQPendingResponse<35>)                           \
    X(36, startClientSes, CYQPendingRequest<36>, CYQPendingResponse<36>)                       \
    X(37, stopClientSes, CYQPendingRequest<37>, CYQPendingResponse<37>)                        \
    X(38, register, CYQPendingRequest<38>, CYQPendingResponse<38>)                             \
    X(39, unregister, CYQPendingRequest<39>, CYQPendingResponse<39>)                           \
    X(40, cuSessPrepare, CYQPendingRequest<40>, CYQPendingResponse<40>)                        \
    X(41, cuLogin, CYQCULoginRequest, CYQCULoginResponse)                                      \
    X(42, cuLogout, CYQCULogoutRequest, CYQCULogoutResponse)                                   \
    X(43, cuHeartbeat, CYQCUHeartBeatRequest, CYQCUHeartBeatResponse)                          \
    X(44, cuGetFile, CYQCUGetFileRequest, CYQCUGetFileResponse)                                \
    X(45, cuRequestVideo, CYQCUVideoRequest, CYQCUVideoResponse)                               \
    X(46, cuChangePassword, CYQCUChangePasswordRequest, CYQCUChangePasswordResponse)           \
    X(47, cuFunMessage, CYQCUMessageRequest, CYQCUMessageResponse)                             \
    X(48, cuGetUserGroups, CYQCUGetUsergroupRequest, CYQCUGetUsergroupResponse)                \
    X(49, cuUploadMonitorPlay, CYQCUUploadMonitorRequest, CYQCUUploadMonitorResponse)          \
    X(50, cuStopVideo, CYQCUStopVideoRequest, CYQCUStopVideoResponse)                          \
    X(51, cuQueryRecord, CYQCUQueryRecordRequest, CYQCUQueryRecordResponse)                    \
    X(52, cuStartPlayBack, CYQCUStartPlayBackRequest, CYQCUStartPlayBackResponse)              \
    X(53, cuStopPlayBack, CYQCUStopPlayBackRequest, CYQCUStopPlayBackResponse)                 \
    X(54, addDvr, CYQPendingRequest<54>, CYQPendingResponse<54>)                               \
    X(55, deleteDvr, CYQPendingRequest<55>, CYQPendingResponse<55>)                            \
    X(56, suspendDvr, CYQPendingRequest<56>, CYQPendingResponse<56>)                           \
    X(57, resumeDvr, CYQPendingRequest<57>, CYQPendingResponse<57>)                            \
    X(58, dmsDeleteClient, CYQPendingRequest<58>, CYQPendingResponse<58>)                      \
    X(59, dmsAddClient, CYQPendingRequest<59>, CYQPendingResponse<59>)                         \
    X(60, dmsCancelGrant, CYQPendingRequest<60>, CYQPendingResponse<60>)                       \
    X(61, dmsGrantClient, CYQPendingRequest<61>, CYQPendingResponse<61>)                       \
    X(62, cuAlarm, CYQCUAlarmRequest, CYQCUAlarmResponse)                                      \
    X(63, cuGetDeviceStatus, CYQCUGetDeviceStatusRequest, CYQCUGetDeviceStatusResponse)        \
    X(64, cuDeviceStatus, CYQCUDeviceStatusRequest, CYQCUDeviceStatusResponse)                 \
    X(65, cuPtz, CYQCUPtzRequest, CYQCUPtzResponse)                                            \
    X(66, cuConnectToDMS, CYQCUConnectToDMSRequest, CYQCUConnectToDMSResponse)                 \
    X(67, cuDeviceGrant, CYQCUDeviceGrantRequest, CYQCUDeviceGrantResponse)                    \
    X(68, internalAlarm, CYQPendingRequest<68>, CYQPendingResponse<68>)                        \
    X(69, internalDeviceStatus, CYQPendingRequest<69>, CYQPendingResponse<69>)                 \
    X(70, internalPtz, CYQPendingRequest<70>, CYQPendingResponse<70>)                          \
    X(71, stopPlayback, CYQPendingRequest<71>, CYQPendingResponse<71>)                         \
    X(72, queryRecord, CYQPendingRequest<72>, CYQPendingResponse<72>)                          \
    X(74, cuQueryPoint, CYQCUQueryPointRequest, CYQCUQueryPointResponse)                       \
    X(75, cuCameraOperation, CYQCUCameraOperationRequest, CYQCUCameraOperationResponse)        \
    X(76, cuLoadCruise, CYQCULoadCruiseRequest, CYQCULoadCruiseResponse)                       \
    X(77, cuSaveCruise, CYQCUSaveCruiseRequest, CYQCUSaveCruiseResponse)                       \
    X(78, cuPrePoint, CYQCUPointRequest, CYQCUPointResponse)                                   \
    X(79, prePoint, CYQPendingRequest<79>, CYQCUPointResponse)                                 \
    X(80, cuDevSet, CYQCUDeviceSetRequest, CYQCUDeviceSetResponse)                             \
    X(81, cuQueryDevSetting, CYQCUQueryDeviceSettingRequest, CYQCUQueryDeviceSettingResponse)  \
    X(82, queryDevSetting, CYQPendingRequest<82>, CYQPendingResponse<82>)                      \
    X(83, DevSet, CYQPendingRequest<83>, CYQPendingResponse<83>)                               \
    X(84, cuStartTimePlayback, CYQCUTimePlayRequest, CYQCUTimePlayResponse)                    \
    X(85, startTimePlayback, CYQPendingRequest<85>, CYQPendingResponse<85>)                    \
    X(86, cuSaveData, CYQCUSaveDataRequest, CYQCUSaveDataResponse)                             \
    X(87, cuLoadData, CYQCULoadDataRequest, CYQCULoadDataResponse)                             \
    X(88, cuCancelGrant, CYQCUCancelGrantRequest, CYQCUCancelGrantResponse)                    \
    X(89, cuStopMatrix, CYQPendingRequest<89>, CYQCUMatrixStopResponse)                        \
    X(90, cuStartMatrix, CYQPendingRequest<90>, CYQPendingResponse<90>)                        \
    X(91, stopMatrix, CYQPendingRequest<91>, CYQPendingResponse<91>)                           \
    X(92, startMatrix, CYQPendingRequest<92>, CYQPendingResponse<92>)                          \
    X(93, dnsNotify, CYQPendingRequest<93>, CYQPendingResponse<93>)                            \
    X(94, cuSit, CYQCUSitRequest, CYQCUSitResponse)                                            \
    X(95, cuCloseMatrix, CYQCUMatrixCloseRequest, CYQCUMatrixStopResponse)                     \
    X(96, closeMatrix, CYQPendingRequest<96>, CYQPendingResponse<96>)                          \
    X(97, cuQueryFile, CYQCUQueryFileRequest, CYQCUQueryFileResponse)                          \
    X(98, cuStartTalk, CYQCUStartTalkRequest, CYQCUStartTalkResponse)                          \
    X(99, cuStopTalk, CYQCUStopTalkRequest, CYQCUStopTalkResponse)                             \
    X(100, startTalk, CYQPendingRequest<100>, CYQPendingResponse<100>)                         \
    X(101, stopTalk, CYQPendingRequest<101>, CYQPendingResponse<101>)                          \
    X(102, startSnap, CYQPendingRequest<102>, CYQPendingResponse<102>)                         \
    X(103, TaskStartSnap, CYQPendingRequest<103>, CYQPendingResponse<103>)                     \
    X(104, recordPlanQuery, CYQPendingRequest<104>, CYQPendingResponse<104>)                   \
    X(105, recordPlanAdd, CYQPendingRequest<105>, CYQPendingResponse<105>)                     \
    X(106, cuPtzArrange, CYQCUPtzArrangeRequest, CYQCUPtzArrangeResponse)                      \
    X(107, cuPtzNotify, CYQCUPtzNotifyRequest, CYQCUPtzNotifyResponse)                         \
    X(110, startDomainPlayback, CYQPendingRequest<110>, CYQPendingResponse<110>)               \
    X(111, funRecordFileNotify, CYQPendingRequest<111>, CYQPendingResponse<111>)               \
    X(109, cuQueryAlarm, CYQCUQueryAlarmRequest, CYQCUQueryAlarmResponse)                      \
    X(108, cuAlarmUpdate, CYQCUAlarmUpdateRequest, CYQCUAlarmUpdateResponse)                   \
    X(112, funDevRecordStatus, CYQPendingRequest<112>, CYQPendingResponse<112>)                \
    X(113, funAddAutoRegCamera, CYQPendingRequest<113>, CYQPendingResponse<113>)               \
    X(114, cuRecQueryByAlarm, CYQCUQueryRecordByAlarmRequest, CYQCUQueryRecordByAlarmResponse) \
    X(115, cuControlOut, CYQCUControlOutRequest, CYQCUControlOutResponse)                      \
    X(117, funCamerarecordStuatus, CYQPendingRequest<117>, CYQPendingResponse<117>)            \
    X(118, funContinueRecord, CYQPendingRequest<118>, CYQPendingResponse<118>)                 \
    X(119, cuControlDecoder, CYQCUDecodeRequest, CYQCUDecodeResponse)                          \
    X(120, funSmsNotice, CYQPendingRequest<120>, CYQPendingResponse<120>)                      \
    X(121, funCapture, CYQPendingRequest<121>, CYQPendingResponse<121>)                        \
    X(122, cuMatrixConfig, CYQPendingRequest<122>, CYQPendingResponse<122>)                    \
    X(123, funMaxtrixConfig, CYQPendingRequest<123>, CYQPendingResponse<123>)                  \
    X(124, cuTransPortCtrl, CYQCUTransPortCtrlRequest, CYQCUTransPortCtrlResponse)             \
    X(125, cuTransPortInfo, CYQCUTransPortInfoRequest, CYQCUTransPortInfoResponse)             \
    X(126, cuStartCenterRec, CYQCUStartRecordRequest, CYQCUStartRecordResponse)                \
    X(127, cuStopCenterRec, CYQCUStopRecordRequest, CYQCUStopRecordResponse)                   \
    X(128, cuCtrlCarInfo, CYQCUControlCarInfoRequest, CYQCUControlCarInfoResponse)             \
    X(129, cuUpCarInfo, CYQCUCarInfoRequest, CYQCUCarInfoResponse)                             \
    X(130, funUpVehicleInfo, CYQPendingRequest<130>, CYQPendingResponse<130>)                  \
    X(131, cuUpVehicle, CYQPendingRequest<131>, CYQPendingResponse<131>)                       \
    X(132, funVehicleParam, CYQPendingRequest<132>, CYQPendingResponse<132>)                   \
    X(133, funsetVehicleParam, CYQPendingRequest<133>, CYQPendingResponse<133>)                \
    X(134, cuGetServerVersion, CYQPendingRequest<134>, CYQPendingResponse<134>)                \
    X(137, cuModifyFence, CYQCUModifyFenceRequest, CYQCUModifyFenceResponse)                   \
    X(135, cuGetAllFences, CYQCUGetAllFencesRequest, CYQCUGetAllFencesResponse)                \
    X(136, cuGetFence, CYQCUGetFenceRequest, CYQCUGetFenceResponse)                            \
    X(138, cuGetFenceInfo, CYQCUGetFenceInfoRequest, CYQCUGetFenceInfoResponse)                \
    X(139, cuSetFenceInfo, CYQCUSetFenceInfoRequest, CYQCUSetFenceInfoResponse)                \
    X(140, funGetFenceConfig, CYQPendingRequest<140>, CYQPendingResponse<140>)                 \
    X(141, funFenceChangeNotify, CYQPendingRequest<141>, CYQPendingResponse<141>)

// Operation ids, named after the operation: CYQOP_cuLogin = 41.
enum CYQOperationId : int32_t {
    // No row has id 0, so this value cannot be mistaken for an operation, and a value-initialised
    // CYQOperationId equals it. It stands outside the table, so a scan over the rows does not meet
    // it. Keep 0 free when adding rows: the compiler accepts two enumerators with the same value,
    // and the new operation could then not be told from the invalid one.
    CYQOP_invalidOperation = 0,
// The name is pasted to the prefix and never stands alone, which is what lets row 38 be called
// register, a C++ keyword. A row macro that used the bare name as an identifier would not compile
// for that row. The enum is unscoped, so the constants land in the surrounding scope and the
// prefix keeps them apart from other names there. Renaming a row renames its constant, and code
// using the constant must follow.
#define CYQ_OPERATION_ID(id, name, req, resp) CYQOP_##name = id,
    // Each row becomes one enumerator with an explicit value, such as CYQOP_cuStartTalk = 98, so
    // moving a row changes no id. A repeated name stops the build as a redefinition, but a
    // repeated id compiles silently, so a new id has to be compared with the existing rows by
    // hand. In a new row, a class name with a comma between angle brackets would split into two
    // macro arguments; the placeholders take a single number and avoid this. Rows but the last end
    // in a backslash, so a line comment inside the table would swallow the rows after it.
    CYQ_OPERATION_ROWS(CYQ_OPERATION_ID)
#undef CYQ_OPERATION_ID
};
