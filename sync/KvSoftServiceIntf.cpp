/*
 * Calls one SOAP 1.1 operation of the account service and turns the reply into a plain struct.
 * BindKvService hands out a TKvSoapService; each call first makes sure that the endpoint and the
 * namespace are known, then builds the envelope with pugixml, posts it through TKvNet and reads
 * the reply. The namespace has to be settled before the envelope is built, since it goes into both
 * the request element and the SOAPAction. Failures met on the way leave through fail as
 * std::runtime_error.
 */
#include "sync/KvSoftServiceIntf.h"

#include "foundation/KvNetUtil.h"

#include <pugixml.hpp>

#include <QUrl>

#include <stdexcept>

namespace vantora {
namespace {

const char *const SoapEnvNs = "http://schemas.xmlsoap.org/soap/envelope/";

[[noreturn]] void fail(const QString &aText)
{
    throw std::runtime_error(aText.toStdString());
}

QString text(const char *a)
{
    return QString::fromUtf8(a);
}

// Elements are matched by their local name: the prefixes a server picks are its own business.
QString localName(const pugi::xml_node &aNode)
{
    // "soap:Body" has its colon at 4, so the text from 5 on, "Body", is returned; a name without a
    // colon comes back whole.
    const QString n = text(aNode.name());
    const qsizetype colon = n.indexOf(QLatin1Char(':'));
    return colon < 0 ? n : n.mid(colon + 1);
}

// Looks at direct children only. Without a match the result is a null node, which pugixml lets
// callers query as if it were an empty one.
pugi::xml_node child(const pugi::xml_node &aParent, const char *aLocal)
{
    const QString want = QString::fromLatin1(aLocal);
    for (pugi::xml_node c = aParent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == want)
            return c;
    return {};
}

// The first element below aRoot, in document order, with that local name (and, when given, that
// name attribute). Walked without recursion: a description nested deeply must not exhaust the stack.
pugi::xml_node descendant(const pugi::xml_node &aRoot, const char *aLocal, const char *aName)
{
    pugi::xml_node n = aRoot.first_child();
    while (n) {
        if (n.type() == pugi::node_element && localName(n) == QLatin1String(aLocal) &&
            (!aName || text(n.attribute("name").value()) == QLatin1String(aName)))
            return n;
        if (n.type() == pugi::node_element && n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Climb until some ancestor has a next sibling. Reaching aRoot ends the search before its
        // own siblings are considered, so the walk stays inside the subtree.
        while (n && n != aRoot && !n.next_sibling())
            n = n.parent();
        if (!n || n == aRoot)
            break;
        n = n.next_sibling();
    }
    return {};
}

bool parse(pugi::xml_document &aDoc, const QString &aXml)
{
    // The text is already decoded, so it is parsed as UTF-8 whatever encoding its XML declaration
    // names. load_buffer copies the bytes, so utf8 may go away while aDoc lives on.
    const QByteArray utf8 = aXml.toUtf8();
    return aDoc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
}

class TKvSoapService : public IKvService
{
public:
    TKvSoapService(bool aUseWsdl, QString aAddress)
        : FUseWsdl(aUseWsdl)
        , FAddress(std::move(aAddress))
    {}

    GetConnectDBParmResponse GetConnectDBParm(const vantora::GetConnectDBParm &aParameters) override
    {
        Bind();
        pugi::xml_document doc;
        doc.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
        doc.first_child().append_attribute("encoding") = "utf-8";
        pugi::xml_node env = doc.append_child("soap:Envelope");
        env.append_attribute("xmlns:soap") = SoapEnvNs;
        pugi::xml_node req = env.append_child("soap:Body").append_child("GetConnectDBParm");
        req.append_attribute("xmlns") = FNamespace.toUtf8().constData();
        // A value that is set but empty still produces its element, which keeps it distinct from
        // one that was left out.
        auto add = [&](const char *aName, const std::optional<QString> &aValue) {
            if (aValue)
                req.append_child(aName).text().set(aValue->toUtf8().constData());
        };
        add("aServerName", aParameters.aServerName);
        add("aDatabase", aParameters.aDatabase);
        add("conName", aParameters.conName);
        add("aLogName", aParameters.aLogName);
        add("aLogPass", aParameters.aLogPass);
        if (aParameters.aPort)
            req.append_child("aPort").text().set(*aParameters.aPort);
        // save may call write several times for one document, so the pieces are appended;
        // format_raw keeps indentation and line breaks out of the message.
        struct : pugi::xml_writer
        {
            QByteArray Out;
            void write(const void *aData, size_t aSize) override
            {
                Out.append(static_cast<const char *>(aData), qsizetype(aSize));
            }
        } w;
        doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);

        // On 0 the string holds the error text instead of a reply. Other results still go to
        // ReadResponse, because a SOAP 1.1 fault comes with an HTTP error status and its text says
        // more than the status does.
        QString reply;
        const int rc = TKvNet::PostSoap(FEndpoint, FNamespace + QStringLiteral("IKvService/GetConnectDBParm"),
                                        QString::fromUtf8(w.Out), reply);
        if (rc == 0)
            fail(reply);
        return ReadResponse(reply, rc == 1);
    }

private:
    void Bind()
    {
        // A non-empty endpoint marks the binding as done. With a description it is assigned last,
        // so a failed attempt leaves it empty and the next call fetches the description again.
        if (!FEndpoint.isEmpty())
            return;
        if (!FUseWsdl) {
            FEndpoint = FAddress;
            FNamespace = KvServiceDefaultNamespace;
            return;
        }
        const QString head = QStringLiteral("Unable to load WSDL File/Location: ") + FAddress + QStringLiteral(". ");
        QString wsdl;
        if (TKvNet::HTTPGet(FAddress, wsdl) != 1)
            fail(head + QStringLiteral("Error [") + wsdl + QLatin1Char(']'));
        pugi::xml_document doc;
        if (!parse(doc, wsdl) || localName(doc.document_element()) != QLatin1String("definitions"))
            fail(head + QStringLiteral("Error [the reply is not a service description]"));
        const pugi::xml_node defs = doc.document_element();
        FNamespace = text(defs.attribute("targetNamespace").value());
        if (FNamespace.isEmpty())
            FNamespace = KvServiceDefaultNamespace;
        const pugi::xml_node service = descendant(defs, "service", "KvService");
        const pugi::xml_node port =
            service ? descendant(service, "port", "BasicHttpBinding_IKvService") : pugi::xml_node();
        // Attributes of a null node read as empty strings, so a missing service, port, address or
        // location all end in the one failure below.
        const pugi::xml_node address = port ? child(port, "address") : pugi::xml_node();
        const QString location = text(address.attribute("location").value()).trimmed();
        const QUrl url(location);
        if (location.isEmpty() || !url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            fail(QStringLiteral(
                "the service description gives no HTTP address for KvService.BasicHttpBinding_IKvService"));
        FEndpoint = location;
    }

    GetConnectDBParmResponse ReadResponse(const QString &aReply, bool aStatusOk) const
    {
        pugi::xml_document doc;
        const pugi::xml_node body = parse(doc, aReply) ? child(doc.document_element(), "Body") : pugi::xml_node();
        const pugi::xml_node first =
            body ? body.find_child([](const pugi::xml_node &n) { return n.type() == pugi::node_element; })
                 : pugi::xml_node();
        // The fault is looked for before the status is judged, so the server's own explanation
        // wins over the general message.
        if (first && localName(first) == QLatin1String("Fault")) {
            const QString fault = text(child(first, "faultstring").text().get()).trimmed();
            fail(fault.isEmpty() ? QStringLiteral("SOAP fault") : fault);
        }
        if (!aStatusOk || !first || localName(first) != QLatin1String("GetConnectDBParmResponse"))
            fail(QStringLiteral("the account service's reply is not an answer to GetConnectDBParm") +
                 (aStatusOk ? QString() : QStringLiteral(" (HTTP error status)")));
        GetConnectDBParmResponse r;
        const auto value = [&](const char *aName) {
            return text(child(first, aName).text().get());
        };
        // "True", "TRUE" and "1" give true and other text gives false. Without the element the
        // optional stays unset, so callers can tell "refused" from "not said".
        if (const pugi::xml_node res = child(first, "GetConnectDBParmResult")) {
            const QString v = text(res.text().get()).trimmed();
            r.GetConnectDBParmResult =
                v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
        }
        r.aServerName = value("aServerName");
        r.aDatabase = value("aDatabase");
        r.conName = value("conName");
        r.aLogName = value("aLogName");
        r.aLogPass = value("aLogPass");
        // " 1433 " gives 1433; a missing, non-numeric or overflowing port gives 0.
        bool ok = false;
        const int port = value("aPort").trimmed().toInt(&ok);
        r.aPort = ok ? port : 0;
        return r;
    }

    bool FUseWsdl;
    QString FAddress;
    QString FEndpoint;
    QString FNamespace;
};

} // namespace

std::unique_ptr<IKvService> BindKvService(bool aUseWsdl, const QString &aAddress)
{
    return std::make_unique<TKvSoapService>(aUseWsdl, aAddress);
}

} // namespace vantora
