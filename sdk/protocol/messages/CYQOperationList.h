/*
 * Keeps the operations in one macro that applies a caller's four-argument macro X to row after
 * row, so that the ids and the table built from them cannot drift apart. Expanded here, the rows
 * become the enumerators of CYQOperationId; expanded in CYQOperationTable.cpp, they become the
 * array of ids, name strings and factory functions. Through that array the name read from a
 * message leads to a row and its class, and the id held in a message leads back to the name that
 * is written. The list produces nothing by itself: a user defines X, expands the list, then
 * undefines X.
 */
#pragma once
// The platform's 135 operations, one row each, in table order: id, name (the word of the
// Data_Param line and of the request target), request class, response class. Every row names
// classes of its own operation (two answer classes serve a second row: prePoint answers with the
// cuPrePoint class, cuCloseMatrix with the cuStopMatrix class).
//
// Scans over the table run in this order; ids and names are unique, so the order changes no
// lookup result.

#include <cstdint>

// The ids are not positions: 15, 16, 18, 19, 73 and 116 have no row, and 108 to 111 and 135 to 137
// stand out of sequence. Entry 15 of CYQOperationTable is therefore id 17, and a row must be found
// by lookup, not by indexing. Adding or removing a row also means changing kCYQOperationCount,
// which a static_assert checks against the table. Rows carry no separator, since X supplies its
// own. Do not put a // comment between rows: the backslash joins the lines first, and the comment
// would swallow the rows after it.
#define CYQ_OPERATION_ROWS(X)                                                                   \
    X(1, loginSvr, CYQLoginFunServerRequest, CYQLoginFunServerResponse)                         \
    X(2, logoutSvr, CYQLogoutFunServerRequest, CYQLogoutFunServerResponse)                      \
    X(3, heartbeat, CYQHeartBeatRequest, CYQHeartBeatResponse)                                  \
    X(4, addCamera, CYQAddCameraRequest, CYQAddCameraResponse)                                  \
    X(5, deleteCamera, CYQDeleteCameraRequest, CYQDeleteCameraResponse)                         \
    X(6, suspendCamera, CYQSuspendCameraRequest, CYQSuspendCameraResponse)                      \
    X(7, resumeCamera, CYQResumeCameraRequest, CYQResumeCameraResponse)                         \
    X(8, addClient, CYQAddClientRequest, CYQAddClientResponse)                                  \
    X(9, deleteClient, CYQDeleteClientRequest, CYQDeleteClientResponse)                         \
    X(10, suspendClient, CYQSuspendClientRequest, CYQSuspendClientResponse)                     \
    X(11, resumeClient, CYQResumeClientRequest, CYQResumeClientResponse)                        \
    X(12, getMTSConfig, CYQGetMtsConfigRequest, CYQGetMtsConfigResponse)                        \
    X(13, setMTSConfig, CYQSetMtsConfigRequest, CYQSetMtsConfigResponse)                        \
    X(14, startRecord, CYQStartRecordRequest, CYQStartRecordResponse)                           \
    X(17, stopRecord, CYQStopRecordRequest, CYQStopRecordResponse)                              \
    X(20, startPlayback, CYQStartPlaybackRequest, CYQStartPlaybackResponse)                     \
    X(21, deleteRecord, CYQDeleteRecordRequest, CYQDeleteRecordResponse)                        \
    X(22, addDiskConfig, CYQAddDiskConfigRequest, CYQAddDiskConfigResponse)                     \
    X(23, deleteDiskConfig, CYQDeleteDiskConfigRequest, CYQDeleteDiskConfigResponse)            \
    X(24, getSSConfig, CYQGetSsConfigRequest, CYQGetSsConfigResponse)                           \
    X(25, setSSConfig, CYQSetSsConfigRequest, CYQSetSsConfigResponse)                           \
    X(26, changePassword, CYQChangePasswordRequest, CYQChangePasswordResponse)                  \
    X(27, changeSesKey, CYQChangeSessionKeyRequest, CYQChangeSessionKeyResponse)                \
    X(28, timeSync, CYQTimeSyncRequest, CYQTimeSyncResponse)                                    \
    X(29, msgSubscribe, CYQMessageSubscribeRequest, CYQMessageSubscribeResponse)                \
    X(30, msgNotify, CYQMessageNotifyRequest, CYQMessageNotifyResponse)                         \
    X(31, rebootSvr, CYQRebootServerRequest, CYQRebootServerResponse)                           \
    X(32, suspendSvr, CYQSuspendServerRequest, CYQSuspendServerResponse)                        \
    X(33, resumeSvr, CYQResumeServerRequest, CYQResumeServerResponse)                           \
    X(34, startDevSes, CYQStartDeviceSessionRequest, CYQStartDeviceSessionResponse)             \
    X(35, stopDevSes, CYQStopDeviceSessionRequest, CYQStopDeviceSessionResponse)                \
    X(36, startClientSes, CYQStartClientSessionRequest, CYQStartClientSessionResponse)          \
    X(37, stopClientSes, CYQStopClientSessionRequest, CYQStopClientSessionResponse)             \
    X(38, register, CYQRegisterToBlsRequest, CYQRegisterToBlsResponse)                          \
    X(39, unregister, CYQUnregisterFromBlsRequest, CYQUnregisterFromBlsResponse)                \
    X(40, cuSessPrepare, CYQCUSessionPrepareRequest, CYQCUSessionPrepareResponse)               \
    X(41, cuLogin, CYQCULoginRequest, CYQCULoginResponse)                                       \
    X(42, cuLogout, CYQCULogoutRequest, CYQCULogoutResponse)                                    \
    X(43, cuHeartbeat, CYQCUHeartBeatRequest, CYQCUHeartBeatResponse)                           \
    X(44, cuGetFile, CYQCUGetFileRequest, CYQCUGetFileResponse)                                 \
    X(45, cuRequestVideo, CYQCUVideoRequest, CYQCUVideoResponse)                                \
    X(46, cuChangePassword, CYQCUChangePasswordRequest, CYQCUChangePasswordResponse)            \
    X(47, cuFunMessage, CYQCUMessageRequest, CYQCUMessageResponse)                              \
    X(48, cuGetUserGroups, CYQCUGetUsergroupRequest, CYQCUGetUsergroupResponse)                 \
    X(49, cuUploadMonitorPlay, CYQCUUploadMonitorRequest, CYQCUUploadMonitorResponse)           \
    X(50, cuStopVideo, CYQCUStopVideoRequest, CYQCUStopVideoResponse)                           \
    X(51, cuQueryRecord, CYQCUQueryRecordRequest, CYQCUQueryRecordResponse)                     \
    X(52, cuStartPlayBack, CYQCUStartPlayBackRequest, CYQCUStartPlayBackResponse)               \
    X(53, cuStopPlayBack, CYQCUStopPlayBackRequest, CYQCUStopPlayBackResponse)                  \
    X(54, addDvr, CYQAddDvrRequest, CYQAddDvrResponse)                                          \
    X(55, deleteDvr, CYQDeleteDvrRequest, CYQDeleteDvrResponse)                                 \
    X(56, suspendDvr, CYQSuspendDvrRequest, CYQSuspendDvrResponse)                              \
    X(57, resumeDvr, CYQResumeDvrRequest, CYQResumeDvrResponse)                                 \
    X(58, dmsDeleteClient, CYQDeleteDMSClientRequest, CYQDeleteDMSClientResponse)               \
    X(59, dmsAddClient, CYQAddDMSClientRequest, CYQAddDMSClientResponse)                        \
    X(60, dmsCancelGrant, CYQCancelGrantRequest, CYQCancelGrantResponse)                        \
    X(61, dmsGrantClient, CYQGrantClientRequest, CYQGrantClientResponse)                        \
    X(62, cuAlarm, CYQCUAlarmRequest, CYQCUAlarmResponse)                                       \
    X(63, cuGetDeviceStatus, CYQCUGetDeviceStatusRequest, CYQCUGetDeviceStatusResponse)         \
    X(64, cuDeviceStatus, CYQCUDeviceStatusRequest, CYQCUDeviceStatusResponse)                  \
    X(65, cuPtz, CYQCUPtzRequest, CYQCUPtzResponse)                                             \
    X(66, cuConnectToDMS, CYQCUConnectToDMSRequest, CYQCUConnectToDMSResponse)                  \
    X(67, cuDeviceGrant, CYQCUDeviceGrantRequest, CYQCUDeviceGrantResponse)                     \
    X(68, internalAlarm, CYQAlarmRequest, CYQAlarmResponse)                                     \
    X(69, internalDeviceStatus, CYQDeviceStatusRequest, CYQDeviceStatusResponse)                \
    X(70, internalPtz, CYQPtzRequest, CYQPtzResponse)                                           \
    X(71, stopPlayback, CYQStopPlaybackRequest, CYQStopPlaybackResponse)                        \
    X(72, queryRecord, CYQQueryRecordRequest, CYQQueryRecordResponse)                           \
    X(74, cuQueryPoint, CYQCUQueryPointRequest, CYQCUQueryPointResponse)                        \
    X(75, cuCameraOperation, CYQCUCameraOperationRequest, CYQCUCameraOperationResponse)         \
    X(76, cuLoadCruise, CYQCULoadCruiseRequest, CYQCULoadCruiseResponse)                        \
    X(77, cuSaveCruise, CYQCUSaveCruiseRequest, CYQCUSaveCruiseResponse)                        \
    X(78, cuPrePoint, CYQCUPointRequest, CYQCUPointResponse)                                    \
    X(79, prePoint, CYQPointRequest, CYQCUPointResponse)                                        \
    X(80, cuDevSet, CYQCUDeviceSetRequest, CYQCUDeviceSetResponse)                              \
    X(81, cuQueryDevSetting, CYQCUQueryDeviceSettingRequest, CYQCUQueryDeviceSettingResponse)   \
    X(82, queryDevSetting, CYQQueryDeviceSettingRequest, CYQQueryDeviceSettingResponse)         \
    X(83, DevSet, CYQDeviceSetRequest, CYQDeviceSetResponse)                                    \
    X(84, cuStartTimePlayback, CYQCUTimePlayRequest, CYQCUTimePlayResponse)                     \
    X(85, startTimePlayback, CYQTimePlayRequest, CYQTimePlayResponse)                           \
    X(86, cuSaveData, CYQCUSaveDataRequest, CYQCUSaveDataResponse)                              \
    X(87, cuLoadData, CYQCULoadDataRequest, CYQCULoadDataResponse)                              \
    X(88, cuCancelGrant, CYQCUCancelGrantRequest, CYQCUCancelGrantResponse)                     \
    X(89, cuStopMatrix, CYQCUMatrixStopRequest, CYQCUMatrixStopResponse)                        \
    X(90, cuStartMatrix, CYQCUMatrixStartRequest, CYQCUMatrixStartResponse)                     \
    X(91, stopMatrix, CYQMatrixStopRequest, CYQMatrixStopResponse)                              \
    X(92, startMatrix, CYQMatrixStartRequest, CYQMatrixStartResponse)                           \
    X(93, dnsNotify, CYQDdnsConfigNotifyRequest, CYQDdnsConfigNotifyResponse)                   \
    X(94, cuSit, CYQCUSitRequest, CYQCUSitResponse)                                             \
    X(95, cuCloseMatrix, CYQCUMatrixCloseRequest, CYQCUMatrixStopResponse)                      \
    X(96, closeMatrix, CYQMatrixCloseRequest, CYQMatrixCloseResponse)                           \
    X(97, cuQueryFile, CYQCUQueryFileRequest, CYQCUQueryFileResponse)                           \
    X(98, cuStartTalk, CYQCUStartTalkRequest, CYQCUStartTalkResponse)                           \
    X(99, cuStopTalk, CYQCUStopTalkRequest, CYQCUStopTalkResponse)                              \
    X(100, startTalk, CYQStartTalkRequest, CYQStartTalkResponse)                                \
    X(101, stopTalk, CYQStopTalkRequest, CYQStopTalkResponse)                                   \
    X(102, startSnap, CYQSnapRequest, CYQSnapResponse)                                          \
    X(103, TaskStartSnap, CYQStartSnapTaskRequest, CYQStartSnapTaskResponse)                    \
    X(104, recordPlanQuery, CYQQueryRecordPlanRequest, CYQQueryRecordPlanResponse)              \
    X(105, recordPlanAdd, CYQAddRecordPlanRequest, CYQAddRecordPlanResponse)                    \
    X(106, cuPtzArrange, CYQCUPtzArrangeRequest, CYQCUPtzArrangeResponse)                       \
    X(107, cuPtzNotify, CYQCUPtzNotifyRequest, CYQCUPtzNotifyResponse)                          \
    X(110, startDomainPlayback, CYQDomainPlayRequest, CYQDomainPlayResponse)                    \
    X(111, funRecordFileNotify, CYQFunRecordFileNotifyRequest, CYQFunRecordFileNotifyResponse)  \
    X(109, cuQueryAlarm, CYQCUQueryAlarmRequest, CYQCUQueryAlarmResponse)                       \
    X(108, cuAlarmUpdate, CYQCUAlarmUpdateRequest, CYQCUAlarmUpdateResponse)                    \
    X(112, funDevRecordStatus, CYQDeviceRecordStatusRequest, CYQDeviceRecordStatusResponse)     \
    X(113, funAddAutoRegCamera, CYQAddAutoRegCameraRequest, CYQAddAutoRegCameraResponse)        \
    X(114, cuRecQueryByAlarm, CYQCUQueryRecordByAlarmRequest, CYQCUQueryRecordByAlarmResponse)  \
    X(115, cuControlOut, CYQCUControlOutRequest, CYQCUControlOutResponse)                       \
    X(117, funCamerarecordStuatus, CYQCameraRecordStatusRequest, CYQCameraRecordStatusResponse) \
    X(118, funContinueRecord, CYQContinueRecordRequest, CYQContinueRecordResponse)              \
    X(119, cuControlDecoder, CYQCUDecodeRequest, CYQCUDecodeResponse)                           \
    X(120, funSmsNotice, CYQSmsRequest, CYQSmsResponse)                                         \
    X(121, funCapture, CYQCaptureRequest, CYQCaptureResponse)                                   \
    X(122, cuMatrixConfig, CYQCUMatrixConfigRequest, CYQCUMatrixConfigResponse)                 \
    X(123, funMaxtrixConfig, CYQMatrixConfigRequest, CYQMatrixConfigResponse)                   \
    X(124, cuTransPortCtrl, CYQCUTransPortCtrlRequest, CYQCUTransPortCtrlResponse)              \
    X(125, cuTransPortInfo, CYQCUTransPortInfoRequest, CYQCUTransPortInfoResponse)              \
    X(126, cuStartCenterRec, CYQCUStartRecordRequest, CYQCUStartRecordResponse)                 \
    X(127, cuStopCenterRec, CYQCUStopRecordRequest, CYQCUStopRecordResponse)                    \
    X(128, cuCtrlCarInfo, CYQCUControlCarInfoRequest, CYQCUControlCarInfoResponse)              \
    X(129, cuUpCarInfo, CYQCUCarInfoRequest, CYQCUCarInfoResponse)                              \
    X(130, funUpVehicleInfo, CYQFunVehicleInfoUpRequest, CYQFunVehicleInfoUpResponse)           \
    X(131, cuUpVehicle, CYQCUVehicleUpRequest, CYQCUVehicleUpResponse)                          \
    X(132, funVehicleParam, CYQFunQueryVehicleParamRequest, CYQFunQueryVehicleParamResponse)    \
    X(133, funsetVehicleParam, CYQFUNSetVehicleParamRequest, CYQFUNSetVehicleParamResponse)     \
    X(134, cuGetServerVersion, CYQGetServerVersionRequest, CYQGetServerVersionResponse)         \
    X(137, cuModifyFence, CYQCUModifyFenceRequest, CYQCUModifyFenceResponse)                    \
    X(135, cuGetAllFences, CYQCUGetAllFencesRequest, CYQCUGetAllFencesResponse)                 \
    X(136, cuGetFence, CYQCUGetFenceRequest, CYQCUGetFenceResponse)                             \
    X(138, cuGetFenceInfo, CYQCUGetFenceInfoRequest, CYQCUGetFenceInfoResponse)                 \
    X(139, cuSetFenceInfo, CYQCUSetFenceInfoRequest, CYQCUSetFenceInfoResponse)                 \
    X(140, funGetFenceConfig, CYQFunGetFenceConfigRequest, CYQFunGetFenceConfigResponse)        \
    X(141, funFenceChangeNotify, CYQFunFenceChangeNotifyRequest, CYQFunFenceChangeNotifyResponse)

// Operation ids, named after the operation: CYQOP_cuLogin = 41.
enum CYQOperationId : int32_t {
    // CYQMessage starts with this value, and a name that is not found also sets it. The lookup
    // indexes leave out row 0, so searching for 0 or for "invalidOperation" returns null.
    // GetOperationName then falls back to that same word, and reading the word sets operation to 0
    // again, so the value survives being written and read. A list row with id 0 would enter the
    // index and break this.
    CYQOP_invalidOperation = 0,
// Pasting with ## joins the prefix and the bare name, so X(38, register, ...) gives CYQOP_register
// = 38, although register alone is a C++ keyword. The table turns the same token into the string
// "register", so renaming a row changes both the enumerator and the word sent in the Data_Param
// line, which is looked up with exact case. BuildDataParam holds the name in 32 bytes, so a name
// can have at most 31 characters. The classes req and resp are ignored here, so this header needs
// no message declarations.
#define CYQ_OPERATION_ID(id, name, req, resp) CYQOP_##name = id,
    // Each row gives its value explicitly, because counting up from the row before would be wrong:
    // 17 follows 14, and 109 follows 111. A name used twice fails to compile here as a repeated
    // enumerator. An id used twice does compile, and the id index then keeps only the first of the
    // two rows, so a message with the second operation would be written under the first one's
    // name. The comma left after the last row is allowed in an enum.
    CYQ_OPERATION_ROWS(CYQ_OPERATION_ID)
#undef CYQ_OPERATION_ID
};
