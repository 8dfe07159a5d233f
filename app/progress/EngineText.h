#pragma once
// The engine's texts are in its code page (Windows-1251); the windows show Unicode.

#include <string>

#include <QString>

namespace larderix {

QString EngineText(const std::string& Ansi);
std::string ToEngineText(const QString& Text);

}  // namespace larderix
