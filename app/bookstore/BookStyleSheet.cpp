/*
 * Stores a book's style sheet in its settings row and reads it back, using the hidden editor's
 * document stream as the carrier. Saving puts the row in edit state, writes a placeholder document
 * with the style tables switched on, and posts; loading passes the stored stream to the same
 * editor.
 */
#include "app/bookstore/BookStyleSheet.h"

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookFormat.h"
#include "app/bookstore/BookStreamOptions.h"
#include "engine/components/table/QDBTable.h"
#include "platform/richtext/RVStyle.h"
#include "platform/richtext/RichViewEdit.h"
#include "platform/rtl/ScopeExit.h"

namespace larderix {
namespace {

constexpr const char* kStylesField = "Styles";

// The Settings row in edit state; a row that a repair dropped is inserted again.
void EditSettingsRow(qdb::TQDBTable& Settings) {
  Settings.First();
  if (!Settings.IsEmpty()) return Settings.Edit();
  Settings.Insert();
  Settings.FieldByName("Version")->SetAsInteger(BookFormatVersion);
}

}  // namespace

void ResetBookStyleSheet(plat::TRVStyle& Sheet) {
  Sheet.ResetTextStyles();
  Sheet.ResetParaStyles();
  Sheet.ListStyles.Clear();
  Sheet.ListStyles.Add().Levels.emplace_back();
}

void SaveStyles(qdb::TQDBTable& Settings, plat::TCustomRichViewEdit& HiddenEditor) {
  EditSettingsRow(Settings);
  try {
    HiddenEditor.Clear();
    HiddenEditor.AddTextBlockNLA(u" ", 0, 0);
    const plat::TRVFOptions options = HiddenEditor.RVFOptions;
    // Bodies are saved without style tables, so the wider options must not outlast this save. On
    // an exception they are restored before the handler below runs.
    plat::TScopeExit restoreOptions([&] { HiddenEditor.RVFOptions = options; });
    HiddenEditor.RVFOptions |= StyleTableRVFOptions;
    SaveEditorToField(HiddenEditor, Settings, kStylesField);
    Settings.Post();
  } catch (...) {
    try {
      // Takes the table out of the edit or insert state that EditSettingsRow began.
      Settings.Cancel();
    } catch (...) {
      // The first error is the one to report.
    }
    throw;
  }
}

bool LoadStyles(qdb::TQDBTable& Settings, plat::TCustomRichViewEdit& HiddenEditor) {
  Settings.First();
  // Without a row the editor is not touched at all, its document included.
  if (Settings.IsEmpty()) return true;
  return LoadFieldToEditor(Settings, kStylesField, HiddenEditor);
}

}  // namespace larderix
