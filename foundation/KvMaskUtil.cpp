#include "foundation/KvMaskUtil.h"

#include <QRegularExpression>

namespace vantora {

const QStringList &SecretNames()
{
    static const QStringList names{QStringLiteral("accesstoken"), QStringLiteral("access_token"),
                                   QStringLiteral("refresh_token"), QStringLiteral("client_secret"),
                                   QStringLiteral("code"), QStringLiteral("password"),
                                   // the shop account's password in the platform's shop records
                                   QStringLiteral("shop_password"),
                                   // a store account's password in the neutral store rows
                                   QStringLiteral("store_pwd")};
    return names;
}

namespace {

struct TMaskRules
{
    QRegularExpression Form;
    QRegularExpression Encoded;
    QRegularExpression Json;
    QRegularExpression EscapedJson;
    QRegularExpression JsonNumber;
};

const TMaskRules &Rules()
{
    static const TMaskRules rules = [] {
        const QString names = QStringLiteral("(?:") + SecretNames().join(QLatin1Char('|')) + QLatin1Char(')');
        const auto opts = QRegularExpression::CaseInsensitiveOption;
        TMaskRules r;
        // name=value in a query or form body; the name must not continue a longer word.
        r.Form = QRegularExpression(QStringLiteral("(?<![\\w%])(") + names + QStringLiteral(")=[^&\\s\"'#<>]*"), opts);
        // The same pair percent-encoded inside another value (a redirect address, a state).
        r.Encoded = QRegularExpression(QStringLiteral("(?:(?<=%26)|(?<=%3F)|(?<![\\w%]))(") + names +
                                           QStringLiteral(")%3D(?:(?!%26)[^&\\s\"'#<>])*"),
                                       opts);
        // "name": "value" in JSON; numbers and objects are not secrets ("code": 0 of an envelope).
        r.Json = QRegularExpression(
            QStringLiteral("(\"") + names + QStringLiteral("\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""), opts);
        // JSON carried as a string inside JSON: \"name\":\"value\".
        r.EscapedJson = QRegularExpression(
            QStringLiteral("(\\\\\"") + names + QStringLiteral("\\\\\"\\s*:\\s*)\\\\\"(?:(?!\\\\\").)*\\\\\""), opts);
        // A password may also travel as a JSON number.
        r.JsonNumber =
            QRegularExpression(QStringLiteral("(\"(?:password|shop_password)\"\\s*:\\s*)-?[0-9][0-9.eE+-]*"), opts);
        return r;
    }();
    return rules;
}

} // namespace

QString MaskSecrets(const QString &aText)
{
    if (aText.isEmpty())
        return aText;
    const TMaskRules &r = Rules();
    QString s = aText;
    s.replace(r.EscapedJson, QStringLiteral("\\1\\\"***\\\""));
    s.replace(r.Json, QStringLiteral("\\1\"***\""));
    s.replace(r.JsonNumber, QStringLiteral("\\1\"***\""));
    s.replace(r.Encoded, QStringLiteral("\\1%3D***"));
    s.replace(r.Form, QStringLiteral("\\1=***"));
    return s;
}

} // namespace vantora
