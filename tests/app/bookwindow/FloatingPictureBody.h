#pragma once
// A recipe body with pictures that the text flows round: a paragraph beside a picture
// on the left, one beside a picture on the right, and a short paragraph with a picture
// in its line; and the book file's recipe bodies written and read as the book window's
// editors write and read them.

#include <cstdint>
#include <string>

#include <QByteArray>

#include "platform/richtext/RVDocument.h"

namespace larderix::test {

// The text of each of the two long paragraphs: many lines at any window's width.
extern const std::u16string FlowingText;

plat::TRVDocument FloatingPictureBody();

// Body as a recipe editor saves it.
QByteArray BodyBytes(const plat::TRVDocument& Body);

// Writes Body into Field of the first recipe of the book at Path; its ID.
std::int32_t WriteFirstRecipeBody(const std::string& Path, const std::string& Field, const plat::TRVDocument& Body);

// The stored bytes of Field of the row ID.
QByteArray StoredBodyBytes(const std::string& Path, std::int32_t ID, const std::string& Field);

}  // namespace larderix::test
