#include "app/mainwindow/LarderixMainForm.h"

namespace larderix {

bool TLarderixMainForm::OpenBookWindow(const std::string&, bool) { return false; }
std::string TLarderixMainForm::BookWindowFileName(QMdiSubWindow&) const { return {}; }
void TLarderixMainForm::ConfigChanged() {}

}  // namespace larderix
