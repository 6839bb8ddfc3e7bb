#pragma once
#include <QString>
#include <QVariantList>

namespace vantora {

// A format string with the arguments placed by the rules of the Delphi runtime's Format:
// "%" [index ":"] ["-"] [width] ["." precision] type, "*" taking a number from the arguments,
// "%%" a percent sign. Types: d (integer; precision = least digits), u (unsigned), x (upper-case
// hexadecimal), e (scientific, precision = significant digits, default 15, exponent of at least
// three digits), f (fixed, precision = decimals, default 2), g (shortest of f and e, default 15
// significant digits), n (as f with "," between thousands), m (money: "¥" and n), s (text;
// precision = most characters). A specifier without an argument of its kind throws
// std::invalid_argument with the runtime's message, so a wrong argument never reads past the list.
QString FormatText(const QString &aFormat, const QVariantList &aArgs);

} // namespace vantora
