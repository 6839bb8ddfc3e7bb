#pragma once
#include <QString>

namespace vantora {

// The root of the platform facade and its adapters: class operations only, never instantiated.
class TBaseHelper
{
public:
    TBaseHelper() = delete;

    // False with the shop-not-authorised message when the platform refused the access token;
    // otherwise true with aErro holding the reply itself.
    static bool CheckRespondAuthor(const QString &aData, QString &aErro);
    static void Log(const QString &aLog, bool aIsLog = false);
};

} // namespace vantora
