/*
 * Decides whether two paragraph styles format alike by plain equality of their seven values; the
 * first difference ends the comparison.
 */
#include "platform/richtext/ParaInfo.h"

namespace plat {

bool TParaInfo::IsEqual(const TParaInfo& Other) const {
  return Alignment == Other.Alignment && FirstIndent == Other.FirstIndent &&
         LeftIndent == Other.LeftIndent && RightIndent == Other.RightIndent &&
         SpaceBefore == Other.SpaceBefore && SpaceAfter == Other.SpaceAfter &&
         LineSpacing == Other.LineSpacing;
}

}  // namespace plat
