#pragma once
// Byte helpers of the DES engine and its text forms.
#include <QByteArray>
#include <QString>

namespace vantora {

// Shifts the 8-byte register left by aCount bytes and puts aIn's aCount bytes in at its end.
void ShiftRegisterIn(quint8 *aRegister, const quint8 *aIn, int aCount);

// Standard Base64 of bytes on one line, and back; a text that is not Base64 raises EDesError.
QString BytesToBase64(const QByteArray &aBytes);
QByteArray Base64ToBytes(const QString &aBase64);

// Line-break normaliser of the DES text forms: 0 text unchanged, 1 CR LF, 2 LF, 3 CR, 4 removed.
QString DesAdjustLineBreaks(const QString &aText, int aCode);

// The text without the characters up to blank (code 32 and below) at either end.
QString TrimText(const QString &aText);

} // namespace vantora
