#pragma once
// The back office's account service IKvService (SOAP 1.1, document/literal, UTF-8): the one
// operation the client calls, GetConnectDBParm, which hands out the connection of a database.
#include <QString>

#include <memory>
#include <optional>

namespace vantora {

// The request element; only the members that are set are sent, in this order.
struct GetConnectDBParm
{
    std::optional<QString> aServerName;
    std::optional<QString> aDatabase;
    std::optional<QString> conName;
    std::optional<QString> aLogName;
    std::optional<QString> aLogPass;
    std::optional<int> aPort;
};

// The response element; a missing member stays empty (or 0, or unset for the result).
struct GetConnectDBParmResponse
{
    std::optional<bool> GetConnectDBParmResult;
    QString aServerName;
    QString aDatabase;
    QString conName;
    QString aLogName; // enciphered
    QString aLogPass; // enciphered
    int aPort = 0;
};

class IKvService
{
public:
    virtual ~IKvService() = default;
    // Throws std::runtime_error with the failure's text: a description that cannot be loaded
    // ("Unable to load WSDL File/Location: ..."), a transport failure, a SOAP fault (its
    // faultstring), or a reply that is not the operation's.
    virtual GetConnectDBParmResponse GetConnectDBParm(const vantora::GetConnectDBParm &aParameters) = 0;
};

// With aUseWsdl, aAddress is the service description's URL: the call goes to the address it gives
// for the port "BasicHttpBinding_IKvService" of the service "KvService", and its target namespace
// (default "http://tempuri.org/") names the elements and the SOAPAction. Without it aAddress is
// the endpoint itself. Nothing is fetched before the first call.
std::unique_ptr<IKvService> BindKvService(bool aUseWsdl, const QString &aAddress);

// The namespace of the service when no description says otherwise.
inline const QString KvServiceDefaultNamespace = QStringLiteral("http://tempuri.org/");

} // namespace vantora
