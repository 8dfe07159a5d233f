// The dialogs under test need one QApplication for the whole run (on the offscreen
// platform that AppTestEnvironment.cpp chose).

#include "tests/support/QtApplicationEnvironment.h"

QDB_QT_APPLICATION_ENVIRONMENT("app_tests");
