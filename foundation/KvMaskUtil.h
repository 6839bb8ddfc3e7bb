#pragma once
#include <QString>
#include <QStringList>

namespace vantora {

// The names whose values are secrets: access and refresh tokens, client secrets, authorisation
// codes and passwords (also the shop account's password of the platform's shop records).
const QStringList &SecretNames();

// Replaces the value of every secret name by "***" wherever it stands: URL queries and form bodies
// (name=value, also percent-encoded inside another value), JSON members ("name": "value") and
// JSON that travels escaped inside a JSON string. Names match case-insensitively and whole:
// "errcode" is not "code". Apply it to every URL, body, reply and error text before it reaches
// a log line, a message or an error text.
QString MaskSecrets(const QString &aText);

} // namespace vantora
