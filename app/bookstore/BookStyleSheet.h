#pragma once
// The book's one style sheet and its place in the book: the "Styles" field of the one
// "Settings" row holds it as a document stream whose style tables are the whole sheet
// (the document itself is one blank). Bodies refer to it by style numbers.

namespace plat {
class TCustomRichViewEdit;
class TRVStyle;
}  // namespace plat

namespace qdb {
class TQDBTable;
}

namespace larderix {

// The sheet a book window starts with: the pack's text and paragraph styles and one
// list style of one level.
void ResetBookStyleSheet(plat::TRVStyle& Sheet);

// Writes the hidden editor's sheet into "Styles" of the Settings row and posts it,
// opening no transaction, so that a caller's commit holds the row and the sheet
// together. A Settings table without its row gets it back, with the format version.
// The editor's document is replaced by the placeholder; its options are restored on
// every path, and a failed write leaves the row as it was.
void SaveStyles(qdb::TQDBTable& Settings, plat::TCustomRichViewEdit& HiddenEditor);

// Reads the stored sheet through the hidden editor, replacing its sheet's text and
// paragraph styles. True for an empty "Styles" or no row (the sheet stays as it is);
// False when the stream is refused: the sheet is unchanged, HiddenEditor.RVFError()
// tells why.
bool LoadStyles(qdb::TQDBTable& Settings, plat::TCustomRichViewEdit& HiddenEditor);

}  // namespace larderix
