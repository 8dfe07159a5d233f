// The widgets under test need one QApplication for the whole run.

#include "tests/support/QtApplicationEnvironment.h"

QDB_QT_APPLICATION_ENVIRONMENT("richtext_tests");
