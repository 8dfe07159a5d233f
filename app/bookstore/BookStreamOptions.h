#pragma once
// The document-stream options of a book window's rich-text widgets. Bodies are saved
// without style tables (their numbers refer to the book's one sheet); only the hidden
// editor, while it saves the sheet into "Settings", writes the tables.

#include "platform/richtext/RVFOptions.h"

namespace larderix {

// The four recipe editors.
inline constexpr plat::TRVFOptions EditorRVFOptions =
    plat::rvfoSavePicturesBody | plat::rvfoSaveControlsBody | plat::rvfoConvUnknownStylesToZero | plat::rvfoSaveBinary;

// The hidden editor of conversions, searches and the style sheet.
inline constexpr plat::TRVFOptions HiddenEditorRVFOptions =
    plat::rvfoSavePicturesBody | plat::rvfoSaveControlsBody | plat::rvfoIgnoreUnknownPicFmt |
    plat::rvfoIgnoreUnknownCtrls | plat::rvfoConvUnknownStylesToZero | plat::rvfoConvLargeImageIdxToZero |
    plat::rvfoSaveBinary | plat::rvfoSaveBack | plat::rvfoLoadBack;

// The style tables: the text styles, the paragraph styles with the list styles.
inline constexpr plat::TRVFOptions StyleTableRVFOptions = plat::rvfoSaveTextStyles | plat::rvfoSaveParaStyles;

// The hidden editor while it saves the style sheet.
inline constexpr plat::TRVFOptions StyleSheetRVFOptions = HiddenEditorRVFOptions | StyleTableRVFOptions;

// The composed read-only view.
inline constexpr plat::TRVFOptions ViewerRVFOptions =
    plat::rvfoSavePicturesBody | plat::rvfoSaveControlsBody | plat::rvfoConvUnknownStylesToZero |
    plat::rvfoSaveBinary | plat::rvfoSaveTextStyles | plat::rvfoSaveParaStyles | plat::rvfoSaveLayout |
    plat::rvfoLoadLayout;

}  // namespace larderix
