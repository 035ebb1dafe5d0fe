#pragma once
// The client's one logging category for trace chatter: "sendral.client", debug messages off by
// default (QT_LOGGING_RULES="sendral.client.debug=true" turns them on).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcClient)
