// Slots of the controller whose work arrives with live video, window actions, the reconnect
// loops, GPS and playback. Until then they do nothing.

#include "client/controller/Client.h"

void CClient::timerEvent(QTimerEvent*) {}
void CClient::onOpenVideo(HWND, QString, int, int, QString) {}
int CClient::onCloseVideo(HWND) {
    return 0;
}
void CClient::onCloseVideo(QString) {}
void CClient::onCloseVideo(QModelIndex) {}
void CClient::onCloseVideoAll() {}
void CClient::onRestartVideo(QString) {}
void CClient::onVideoFailed(int) {}
void CClient::onVideoClosed(int) {}
void CClient::disconnectChannel(QString) {}
void CClient::reconnectedChannel(QString) {}
void CClient::reconnectedChannel(HWND) {}
void CClient::onOfflineReconnection(QString) {}
void CClient::onMonitorPlan(int) {}
void CClient::onMonitorPlan(QString) {}
void CClient::GetPrePonitData(QString) {}
void CClient::onOpenPicture(QString) {}
void CClient::onPlayBackFiled(int, int) {}
void CClient::onSetProces(int, int) {}
void CClient::onDownLoadChanged() {}
void CClient::closeAllPlayback() {}
void CClient::onEmailCfgErr(int, QString, int, QString, QString, QString) {}
