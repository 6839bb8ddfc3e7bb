/*
 * Scripts a loopback HTTP server into a SOAP account service by registering replies under two
 * paths: one serves the service description, the other the answer to the account call. The
 * constructor registers the description and a default answer, so an instance can be used at once;
 * the setters register a reply again for the path they concern. SetAnswer enciphers the
 * credentials before it builds the envelope and keeps their clear texts in FSecrets under FLock,
 * where tests read them back through Secrets.
 */
#include "tests/support/FakeAccountService.h"

#include "kvalglibrary/KvAlglibrary.h"

#include <vector>

namespace testsupport {
namespace {

// Escapes the markup characters, so a value such as a<b stays text inside its element instead of
// opening a new one and breaking the envelope.
QByteArray xmlText(const QString &aText)
{
    return aText.toHtmlEscaped().toUtf8();
}

} // namespace

FakeAccountService::FakeAccountService(QString aKey, QString aNamespace)
    : FKey(std::move(aKey))
    , FNamespace(std::move(aNamespace))
{
    // The description is built anew for each request, so it names the port the server has at that
    // moment. The query must be exactly "wsdl"; a plain GET or a POST to this path gets a 404.
    FServer.On(QStringLiteral("/KvService"), [this](const TRecordedRequest &r) {
        if (r.Method != QLatin1String("GET") || r.Query != QLatin1String("wsdl"))
            return TScriptedReply::Text("not here", 404);
        TScriptedReply reply = TScriptedReply::Text(Wsdl());
        reply.ContentType = "text/xml; charset=utf-8";
        return reply;
    });
    SetAnswer(TAnswer());
}

// Returns an empty string when the cipher reports failure. The buffer starts out zeroed, and the
// result is read from it up to the first NUL.
QString FakeAccountService::Enciphered(const QString &aPlain, const QString &aKey)
{
    std::vector<char> out(KVALG_OUTPUT_SIZE, 0);
    if (KvAESEncrypt2(aPlain.toUtf8().constData(), aKey.toUtf8().constData(), out.data()) != 1)
        return QString();
    return QString::fromLatin1(out.data());
}

// Two wrong addresses surround the right one: the right port name under another service, and
// another port under the right service. A client has to match both names, since taking the first
// address it finds leads to "/wrong".
QByteArray FakeAccountService::Wsdl() const
{
    const QByteArray ns = FNamespace.toUtf8();
    const QByteArray endpoint = QStringLiteral("http://127.0.0.1:%1/Services/KvEndpoint").arg(Port()).toUtf8();
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<wsdl:definitions name=\"KvService\" targetNamespace=\"" +
           ns +
           "\" xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
           "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:tns=\"" +
           ns +
           "\">"
           "<wsdl:portType name=\"IKvService\"><wsdl:operation name=\"GetConnectDBParm\"/></wsdl:portType>"
           "<wsdl:binding name=\"BasicHttpBinding_IKvService\" type=\"tns:IKvService\">"
           "<soap:binding transport=\"http://schemas.xmlsoap.org/soap/http\"/></wsdl:binding>"
           "<wsdl:service name=\"OtherService\"><wsdl:port name=\"BasicHttpBinding_IKvService\" "
           "binding=\"tns:BasicHttpBinding_IKvService\"><soap:address location=\"http://127.0.0.1:1/wrong\"/>"
           "</wsdl:port></wsdl:service>"
           "<wsdl:service name=\"KvService\">"
           "<wsdl:port name=\"OtherPort\" binding=\"tns:BasicHttpBinding_IKvService\">"
           "<soap:address location=\"http://127.0.0.1:1/wrong\"/></wsdl:port>"
           "<wsdl:port name=\"BasicHttpBinding_IKvService\" binding=\"tns:BasicHttpBinding_IKvService\">"
           "<soap:address location=\"" +
           endpoint + "\"/></wsdl:port></wsdl:service></wsdl:definitions>";
}

// With Enciphered off, login and password travel as given and are not recorded as secrets. An
// unset Result leaves its element out, which differs from sending false. Secrets pile up over
// repeated calls.
void FakeAccountService::SetAnswer(const TAnswer &aAnswer)
{
    QString login = aAnswer.Login, password = aAnswer.Password;
    if (aAnswer.Enciphered) {
        login = Enciphered(login, FKey);
        password = Enciphered(password, FKey);
        // The lock covers FSecrets alone and ends with this block, before the reply is registered
        // with the server.
        std::lock_guard<std::mutex> g(FLock);
        FSecrets << aAnswer.Login << aAnswer.Password;
    }
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                      "<GetConnectDBParmResponse xmlns=\"" +
                      FNamespace.toUtf8() + "\">";
    if (aAnswer.Result)
        body +=
            "<GetConnectDBParmResult>" + QByteArray(*aAnswer.Result ? "true" : "false") + "</GetConnectDBParmResult>";
    body += "<aServerName>" + xmlText(aAnswer.Server) + "</aServerName><aDatabase>" + xmlText(aAnswer.Database) +
            "</aDatabase><conName>" + xmlText(aAnswer.ConName) + "</conName><aLogName>" + xmlText(login) +
            "</aLogName><aLogPass>" + xmlText(password) + "</aLogPass><aPort>" + QByteArray::number(aAnswer.Port) +
            "</aPort></GetConnectDBParmResponse></s:Body></s:Envelope>";
    TScriptedReply reply = TScriptedReply::Text(body);
    reply.ContentType = "text/xml; charset=utf-8";
    SetEndpointReply(reply);
}

void FakeAccountService::SetFault(const QString &aFaultString)
{
    TScriptedReply reply =
        TScriptedReply::Text("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
                             "<faultcode>s:Client</faultcode><faultstring xml:lang=\"zh-CN\">" +
                                 xmlText(aFaultString) + "</faultstring></s:Fault></s:Body></s:Envelope>",
                             500);
    reply.ContentType = "text/xml; charset=utf-8";
    SetEndpointReply(reply);
}

void FakeAccountService::SetEndpointReply(const TScriptedReply &aReply)
{
    FServer.On(QStringLiteral("/Services/KvEndpoint"), aReply);
}

void FakeAccountService::SetWsdlReply(const TScriptedReply &aReply)
{
    FServer.On(QStringLiteral("/KvService"), aReply);
}

QStringList FakeAccountService::Secrets() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FSecrets;
}

} // namespace testsupport
