// The HTTP client needs one Qt application for the whole run; no window is shown.

#include "tests/support/QtApplicationEnvironment.h"

QDB_QT_APPLICATION_ENVIRONMENT("platform_net_tests");
