// The events of the copy family: a handler when assigned, else the engine's progress
// window for the time between the before and the after event.
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"
#include "engine/components/userinterface/QDBUserInterface.h"
#include "engine/components/userinterface/QDBWaitForm.h"

namespace qdb {

bool TQDBTable::ShowsProgressWindow() const {
  return !FTemporary && !(Database() != nullptr && Database()->SilentMode);
}

void TQDBTable::BeforeEvent(const TQDBDataSetNotifyEvent& Handler, TQDBDataSet& DataSet, const char* WindowText) {
  if (Handler) return Handler(DataSet);
  if (!ShowsProgressWindow()) return;
  FfrmWait = std::make_unique<TfrmWait>();
  FfrmWait->SetPosition(0);
  FfrmWait->Show(WindowText);
}

void TQDBTable::ProgressEvent(const TQDBProgressEvent& Handler, plat::TComponent& Sender, int PercentDone,
                              bool& Continue) {
  if (Handler) return Handler(Sender, PercentDone, Continue);
  if (!FfrmWait) return;
  FfrmWait->SetPosition(PercentDone);
  FfrmWait->ProcessMessages();
  Continue = !FfrmWait->Terminated;
}

void TQDBTable::AfterEvent(const TQDBDataSetNotifyEvent& Handler, TQDBDataSet& DataSet) {
  if (Handler) return Handler(DataSet);
  if (!FfrmWait) return;
  FfrmWait->Close();
  FfrmWait.reset();
}

}  // namespace qdb
