// The byte forms of project files: Windows-1251 (the single-byte Cyrillic code page older
// files use) and UTF-8 with a byte-order mark (for texts that code page cannot hold).
#pragma once

#include <QByteArray>
#include <QString>

namespace vx::project {

// Whether every character of the text has a Windows-1251 byte.
bool FitsCp1251(const QString &text);
// The text in Windows-1251; characters without a byte become '?'.
QByteArray ToCp1251(const QString &text);
// Windows-1251 bytes as text (every byte has a character; 0x98 stands for itself).
QString FromCp1251(const QByteArray &bytes);

// The text of a project file's bytes: UTF-8 when the bytes start with the UTF-8 byte-order mark
// (the mark dropped) or are valid UTF-8 holding a byte above 0x7F, Windows-1251 otherwise.
QString DecodeProjectText(const QByteArray &bytes);
// The bytes a project file holds for the text: Windows-1251 when every character fits, else
// the UTF-8 byte-order mark followed by UTF-8.
QByteArray EncodeProjectText(const QString &text);

} // namespace vx::project
