// The client's trace category, with its debug messages off unless the logging rules enable them.

#include "client/foundation/Trace.h"

Q_LOGGING_CATEGORY(lcClient, "sendral.client", QtInfoMsg)
