#pragma once
// One item of a rich-text document: a text run, a picture, a horizontal line, a list
// marker or a table. Items follow each other in one list; an item that starts a
// paragraph carries NewParagraph, and every item of a paragraph holds its
// paragraph-style number. The tag is a link's target (empty: no link).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/richtext/Graphic.h"
#include "platform/richtext/RVColor.h"

namespace plat {

class TRVTable;

enum class TRVItemKind : std::uint8_t { Text = 1, Picture, HotPicture, Line, ListMarker, Table };

// GetItemStyle codes of the items that are not text (text gives its style number).
constexpr int rvsBreak = -1;
constexpr int rvsPicture = -3;
constexpr int rvsComponent = -5;  // an inserted control; never held in a document here
constexpr int rvsHotPicture = -10;
constexpr int rvsListMarker = -11;
constexpr int rvsTable = -60;

enum class TRVVAlign : std::uint8_t { rvvaBaseline, rvvaAbsTop, rvvaAbsMiddle, rvvaLeft, rvvaRight };
constexpr int VAlignCount = 5;

struct TRVPictureData {
  std::u16string Name;
  std::shared_ptr<const TGraphic> Graphic;  // never changed once shared
  TRVVAlign VAlign = TRVVAlign::rvvaBaseline;
  int ImageWidth = 0;  // shown size in pixels; 0: the picture's own
  int ImageHeight = 0;
  int Spacing = 1;  // pixels around the picture

  int ShownWidth() const { return ImageWidth > 0 ? ImageWidth : Graphic->Width(); }
  int ShownHeight() const { return ImageHeight > 0 ? ImageHeight : Graphic->Height(); }
  bool operator==(const TRVPictureData& Other) const;
};

struct TRVLineData {
  TColor Color = clNone;  // clNone: the text colour
  int Width = 1;
  bool operator==(const TRVLineData&) const = default;
};

struct TRVMarkerData {
  int ListNo = 0;
  int Level = 0;
  bool operator==(const TRVMarkerData&) const = default;
};

// Owns a table and copies it deeply with its item.
class TRVTableHolder {
public:
  TRVTableHolder();
  explicit TRVTableHolder(std::unique_ptr<TRVTable> Table);
  TRVTableHolder(const TRVTableHolder& Other);
  TRVTableHolder(TRVTableHolder&&) noexcept;
  TRVTableHolder& operator=(const TRVTableHolder& Other);
  TRVTableHolder& operator=(TRVTableHolder&&) noexcept;
  ~TRVTableHolder();

  TRVTable* get() const { return FTable.get(); }
  TRVTable& operator*() const { return *FTable; }
  TRVTable* operator->() const { return FTable.get(); }
  bool operator==(const TRVTableHolder& Other) const;

private:
  std::unique_ptr<TRVTable> FTable;
};

struct TRVItem {
  TRVItemKind Kind = TRVItemKind::Text;
  bool NewParagraph = true;
  bool PageBreakBefore = false;  // meaningful on an item that starts a paragraph
  int ParaNo = 0;
  std::u16string Tag;

  int StyleNo = 0;      // text
  std::u16string Text;  // text: UTF-16 with tabs and line separators (U+2028)
  TRVPictureData Picture;
  TRVLineData Line;
  TRVMarkerData Marker;
  TRVTableHolder Table;

  // The text-style number of a text item, else the kind's code.
  int GetStyle() const;
  bool operator==(const TRVItem&) const = default;

  static TRVItem MakeText(int StyleNo, std::u16string Text, int ParaNo, bool NewParagraph = true);
};

}  // namespace plat
