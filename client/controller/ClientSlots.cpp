// Slots of the controller whose work arrives with GPS and playback. Until then
// they do nothing.

#include "client/controller/Client.h"

void CClient::timerEvent(QTimerEvent*) {}
void CClient::onPlayBackFiled(int, int) {}
void CClient::onSetProces(int, int) {}
void CClient::onDownLoadChanged() {}
void CClient::closeAllPlayback() {}
void CClient::onEmailCfgErr(int, QString, int, QString, QString, QString) {}
