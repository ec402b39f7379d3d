#pragma once
// The program's strings are bytes; at the Qt edge they are Latin-1, one byte
// one character, both ways.
#include <QString>
#include <string>
#include <string_view>

inline QString ToQt(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) { return text.toLatin1().toStdString(); }
