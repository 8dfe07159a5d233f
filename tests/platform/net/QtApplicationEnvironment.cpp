// The HTTP client needs one Qt application for the whole run (offscreen); it shows no window.

#include "tests/support/QtApplicationEnvironment.h"

QDB_QT_APPLICATION_ENVIRONMENT("platform_net_tests");
