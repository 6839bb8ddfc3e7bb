/*
 * Fetches the server's XML description of a release and turns it into the shared lists the updater
 * works from. GetXML drives the run: it downloads the description to a temporary file, parses it,
 * and keeps just those file entries that the local folder lacks or holds in an older state. The
 * results go into the TSyncObj passed to the constructor, whose lists are reached through lock and
 * unlock pairs. Entries with paths outside the target folder are refused while the lists are
 * filled. A broken file list fails the check, while trouble in the note, the pictures or the
 * program lists is logged and the check goes on.
 */
#include "updater/UpdateXMLUtil.h"

#include "os/Paths.h"
#include "updater/KvLibUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <chrono>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <thread>

namespace relupa {
namespace {

QString Text(const char *aValue)
{
    return QString::fromUtf8(aValue);
}

// Gives a folder in the form the rest of the class relies on: forward slashes and one at the end,
// so that a file name can be appended directly. "C:\App" and "C:\App\" must not lead to different
// joined paths.
QString WithSlash(QString aDir)
{
    aDir = os::FromWindowsPath(aDir);
    if (!aDir.endsWith(QLatin1Char('/')))
        aDir += QLatin1Char('/');
    return aDir;
}

QString What(const std::exception &e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

TKvUpdateXML::TKvUpdateXML(TSyncObj &aState)
    : FState(aState)
    , FXMLFile(TkvLib::GetTempPath() + QStringLiteral("Updata.xml"))
    , FTargetDir(TkvLib::GetCurrPath())
    , FNetHTTP(std::make_unique<TNetHTTP>())
    , FPause([](int aMs) { std::this_thread::sleep_for(std::chrono::milliseconds(aMs)); })
{}

TKvUpdateXML::~TKvUpdateXML() = default;

// An empty folder is stored as empty and not as "/", because GetXML takes emptiness as the sign to
// fall back to the current path.
void TKvUpdateXML::SetTargetDir(const QString &aDir)
{
    FTargetDir = aDir.isEmpty() ? QString() : WithSlash(aDir);
}

bool TKvUpdateXML::GetXML(const QString &aHost, QString &aErro)
{
    if (FTargetDir.isEmpty())
        FTargetDir = TkvLib::GetCurrPath();
    FTargetDir = WithSlash(FTargetDir);
    FIsExistsVaveVezuvEzuvuz = QFileInfo(FTargetDir + QStringLiteral("VaveVezuvEzuvuz")).isDir();
    // The file list stays locked through the download and the parsing, so another thread that
    // wants the list waits until the check is over. It is emptied before the host is tested, so a
    // failed check leaves no entries of an earlier one.
    TListGuard<TFileList> files(FState, &TSyncObj::FileListLock, &TSyncObj::FileListUnLock);
    files.List().clear();
    FFileList = &files.List();
    // FFileList is valid just while the guard above holds the lock. This object is declared after
    // the guard and so destroyed before it, which clears the pointer on every return before the
    // list is unlocked.
    struct TReset
    {
        TFileList *&P;
        ~TReset() { P = nullptr; }
    } reset{FFileList};
    if (aHost.isEmpty()) {
        aErro = QStringLiteral("获取升级XML时HOST不能为空");
        return false;
    }
    FXMLUrl = aHost;
    if (!FXMLUrl.endsWith(QLatin1Char('/')))
        FXMLUrl += QLatin1Char('/');
    FXMLUrl += QStringLiteral("Updata.xml");
    return DownXML(aErro) && LoadXML(aErro);
}

bool TKvUpdateXML::DownXML(QString &aErro)
{
    // The old description has to go first: if it stayed, a failed download could leave a file that
    // passes for the new one. When it cannot be removed, the check ends here.
    if (QFileInfo::exists(FXMLFile) && !QFile::remove(FXMLFile)) {
        aErro = QStringLiteral("下载升级XML时删除旧文件失败");
        return false;
    }
    FNetHTTP->SetConnTimeout(FReadTimeout);
    FNetHTTP->SetReadTimeout(FReadTimeout);
    FNetHTTP->SetOnFileDownload(FOnChecking);
    TkvLib::CheckFileDir(FXMLFile);
    const auto attempt = [&] {
        return FNetHTTP->DownFile(FXMLUrl, FXMLFile, aErro) && QFileInfo(FXMLFile).isFile();
    };
    // Up to three attempts: the second follows at once, the third after a pause of 300 ms. The
    // caller waits through all of them.
    bool ok = attempt();
    if (!ok)
        ok = attempt();
    if (!ok) {
        FPause(300);
        ok = attempt();
    }
    // A partial description from the last failed attempt is not left on disk.
    if (!ok)
        QFile::remove(FXMLFile);
    return ok;
}

// Finds the first direct child with exactly this name, case included. A null parent gives a null
// node, so calls can be nested, as for Header and Note, without a test in between.
pugi::xml_node TKvUpdateXML::FindNode(const pugi::xml_node &aParent, const char *aName)
{
    if (!aParent)
        return pugi::xml_node();
    for (pugi::xml_node n = aParent.first_child(); n; n = n.next_sibling())
        if (std::strcmp(n.name(), aName) == 0)
            return n;
    return pugi::xml_node();
}

// A missing attribute gives an empty value and leaves aErro untouched, so callers cannot tell it
// from an attribute that is present but empty.
void TKvUpdateXML::GetNodeAttr(const pugi::xml_node &aNode, const char *aName, QString &aValue, QString &aErro)
{
    aValue.clear();
    try {
        if (const pugi::xml_attribute a = aNode.attribute(aName))
            aValue = Text(a.value());
    } catch (...) {
        aErro = QStringLiteral("获取") + Text(aName) + QStringLiteral("失败");
    }
}

// Fills one shared list from the children of one element, under that list's own lock. The list is
// cleared when the element exists; without the element it keeps its content and aMissing is
// logged. A standard exception is logged and goes no further, since these lists are not a
// condition for the update.
template<typename L>
void TKvUpdateXML::LoadList(const pugi::xml_node &aRoot, const char *aName, L &(TSyncObj::*aLock)(),
                            void (TSyncObj::*aUnLock)(),
                            void (TKvUpdateXML::*aAdd)(L &, const pugi::xml_node &, QString &), const QString &aMissing,
                            const QString &aFailed, QString &aErro)
{
    try {
        const pugi::xml_node list = FindNode(aRoot, aName);
        if (list) {
            TListGuard<L> items(FState, aLock, aUnLock);
            items.List().clear();
            // Comments and text between the entries are nodes too, so the type test keeps them
            // from being read as entries.
            for (pugi::xml_node n = list.first_child(); n; n = n.next_sibling())
                if (n.type() == pugi::node_element)
                    (this->*aAdd)(items.List(), n, aErro);
        } else {
            TkvLib::Log(aMissing);
        }
    } catch (const std::exception &e) {
        TkvLib::Log(aFailed + What(e), true);
    }
}

// Needs FFileList to be set, which GetXML does before the call. Read, decoding and parse errors
// are gathered in one fault text, so that they share a single exit.
bool TKvUpdateXML::LoadXML(QString &aErro)
{
    pugi::xml_document doc;
    QString fault;
    QByteArray data;
    {
        QFile f(FXMLFile);
        if (f.open(QIODevice::ReadOnly))
            data = f.readAll();
        else
            fault = f.errorString();
    }
    pugi::xml_encoding encoding = pugi::encoding_auto;
    // The XML reader of the server's platform honours a declared legacy encoding (GB2312, GBK...);
    // such a text is turned into UTF-8 before parsing.
    static const QRegularExpression declared(
        QStringLiteral("^<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    // Latin-1 maps every byte to one character, so the declaration can be searched before the real
    // encoding is known. With a byte order mark in front the pattern does not match, and detection
    // is left to the parser.
    const QRegularExpressionMatch m = declared.match(QString::fromLatin1(data.left(200)));
    if (fault.isEmpty() && m.hasMatch()) {
        const QString name = m.captured(1);
        if (name.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0 &&
            !name.startsWith(QLatin1String("utf-16"), Qt::CaseInsensitive)) {
            QStringDecoder decoder(name.toLatin1().constData());
            if (!decoder.isValid()) {
                fault = QStringLiteral("unknown encoding ") + name;
            } else {
                data = QString(decoder(data)).toUtf8();
                // The declaration inside the converted text still names the old encoding, so the
                // parser is told UTF-8 instead of being left to detect it.
                encoding = pugi::encoding_utf8;
            }
        }
    }
    if (fault.isEmpty()) {
        const pugi::xml_parse_result parsed =
            doc.load_buffer(data.constData(), size_t(data.size()), pugi::parse_default, encoding);
        if (!parsed)
            fault = Text(parsed.description());
    }
    if (!fault.isEmpty()) {
        aErro = QStringLiteral("加载升级XML失败，") + fault;
        TkvLib::Log(aErro, true);
        return false;
    }
    const pugi::xml_node root = FindNode(doc, "KvXML");
    if (!root) {
        aErro = QStringLiteral("解析升级XML时读取KvXML失败");
        TkvLib::Log(aErro, true);
        return false;
    }

    try {
        const pugi::xml_node note = FindNode(FindNode(root, "Header"), "Note");
        for (pugi::xml_attribute a = note.first_attribute(); a; a = a.next_attribute()) {
            if (Text(a.name()).compare(QLatin1String("NoteInfo"), Qt::CaseInsensitive) == 0) {
                FState.SetNoteInfo(Text(a.value()));
                break;
            }
        }
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("加载头部信息失败(不影响)：") + What(e), true);
    }

    // Without a FileList element the result stays false, yet the lists below are still loaded. An
    // exception while reading it returns at once.
    bool result = false;
    try {
        const pugi::xml_node list = FindNode(root, "FileList");
        if (!list) {
            aErro = QStringLiteral("解析升级XML时读取[FileList]升级文件失败");
        } else {
            FFileList->clear();
            for (pugi::xml_node n = list.first_child(); n; n = n.next_sibling())
                if (n.type() == pugi::node_element)
                    AddFileInfo(n, aErro);
            result = true;
        }
    } catch (const std::exception &e) {
        aErro = QStringLiteral("加载升级文件列表失败：") + What(e);
        TkvLib::Log(aErro, true);
        return false;
    }

    // Each of the three calls takes its list's lock while GetXML holds the file list, and releases
    // it before the next. Code that takes several of these locks must keep the file list first.
    LoadList(root, "SliderImgList", &TSyncObj::ImgListLock, &TSyncObj::ImgListUnLock, &TKvUpdateXML::AddSliderImg,
             QStringLiteral("展示图不存在"), QStringLiteral("加载展示图列表失败(不影响)："), aErro);
    LoadList(root, "OnBeforeUpdaaClose", &TSyncObj::FBeforeCloseListLock, &TSyncObj::FBeforeCloseListUnLock,
             &TKvUpdateXML::AddBeforeClose, QStringLiteral("解析升级XML时读取[OnBeforeUpdaaClose]关闭列表失败"),
             QStringLiteral("加载[升级前]关闭列表失败(不影响)："), aErro);
    LoadList(root, "OnAfterUpdataRun", &TSyncObj::FAfterRunListLock, &TSyncObj::FAfterRunListUnLock,
             &TKvUpdateXML::AddAfterRun, QStringLiteral("解析升级XML时读取[OnAfterUpdataRun]启动列表失败"),
             QStringLiteral("加载[升级后]启动列表失败(不影响)："), aErro);
    return result;
}

// Adds an entry when the local file is missing, older or without a usable time. The decision rests
// on time stamps alone; size and digest are just carried along for the download.
void TKvUpdateXML::AddFileInfo(const pugi::xml_node &aNode, QString &aErro)
{
    QString target, lastWrite, fileName, source, md5, size;
    GetNodeAttr(aNode, "TargetFile", target, aErro);
    if (target.isEmpty())
        return;
    QString local;
    if (!TkvLib::LocalPath(FTargetDir, target, local)) {
        TkvLib::Log(QStringLiteral("[升级检测]拒绝程序目录之外的文件：") + target, true);
        return;
    }
    GetNodeAttr(aNode, "LastWriteTime", lastWrite, aErro);
    GetNodeAttr(aNode, "FileName", fileName, aErro);
    GetNodeAttr(aNode, "SourceFile", source, aErro);
    GetNodeAttr(aNode, "MD5", md5, aErro);
    GetNodeAttr(aNode, "FileSize", size, aErro);

    QDateTime server;
    if (!TkvLib::StrToDateTime(lastWrite, server))
        server = QDateTime();
    const QFileInfo fi(local);
    const bool exists = fi.exists() && !fi.isDir();
    QDateTime localTime;
    if (exists && !TkvLib::StrToDateTime(TkvLib::GetFileTime(local, TFileDateType::ftLastWriteTime), localTime))
        localTime = QDateTime();
    const double serverDays = TkvLib::DateTimeToDays(server);
    const double localDays = TkvLib::DateTimeToDays(localTime);
    const qint64 serverMs = TkvLib::DateTimeToMilliseconds(server);
    const qint64 localMs = TkvLib::DateTimeToMilliseconds(localTime);
    // A day value within 0.1 of zero counts as no usable time, so the file is listed. A local file
    // may be slightly older: 0.000115 days is about 9.9 seconds, so 9 seconds behind (0.000104) is
    // up to date and 10 seconds behind (0.000116) is not.
    const bool upToDate = exists && std::fabs(serverDays) >= 0.1 && std::fabs(localDays) >= 0.1 &&
                          (localMs >= serverMs || std::fabs(serverDays - localDays) <= 0.000115);

    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    TkvLib::Log(QStringLiteral("[升级检测]") + (upToDate ? QStringLiteral("无需") : QStringLiteral("需要")) +
                QStringLiteral("升级：") + target + QStringLiteral(" [") +
                (exists ? QStringLiteral("文件存在") : QStringLiteral("文件不存在")) +
                QStringLiteral("] 文件最后修改时间，") + QStringLiteral("[本地：") + TkvLib::FMT(localTime, format) +
                QLatin1Char(',') + QString::number(localMs) + QStringLiteral("]-") + QStringLiteral("[服务器：") +
                TkvLib::FMT(server, format) + QLatin1Char(',') + QString::number(serverMs) + QLatin1Char(']'));
    if (upToDate)
        return;
    if (fileName.toLower().contains(QLatin1String("thumbs.db")))
        return;
    // A product part that is not installed here is not brought in by an update.
    const QString lowTarget = target.toLower().replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Slashes and case were unified above, so "./VaveVezuvEzuvuz/a.dll" is matched as well as the
    // backslash form.
    if (!FIsExistsVaveVezuvEzuvuz && lowTarget.contains(QLatin1String(".\\vavevezuvezuvuz")))
        return;
    auto info = std::make_unique<TFileInfo>();
    info->FileName = fileName;
    info->SourceFile = source;
    info->TargetFile = target;
    info->MD5 = md5;
    bool ok = false;
    const int n = size.toInt(&ok);
    // Text that is no number, or a number beyond the range of int, is stored as size 0.
    info->FileSize = ok ? n : 0;
    // The description gives one time per file, so it serves as both creation and modification
    // time.
    info->CreateDateTime = lastWrite;
    info->Update = lastWrite;
    FFileList->push_back(std::move(info));
}

void TKvUpdateXML::AddSliderImg(TImgList &aList, const pugi::xml_node &aNode, QString &aErro)
{
    QString source, target;
    GetNodeAttr(aNode, "SourceFile", source, aErro);
    if (source.isEmpty())
        return;
    GetNodeAttr(aNode, "TargetFile", target, aErro);
    target = target.trimmed();
    // Without a target the picture takes the file name from its address, placed in the current
    // folder notation ".\".
    if (target.isEmpty())
        target = QStringLiteral(".\\") + TkvLib::GetUrlFileName(source);
    AddImgInfo(aList, source, target, QString());
}

void TKvUpdateXML::AddImgInfo(TImgList &aList, const QString &aSource, const QString &aTarget, const QString &aMd5)
{
    auto img = std::make_unique<TImgInfo>();
    img->SourceFile = aSource;
    img->TargetFile = aTarget;
    img->Md5 = aMd5;
    aList.push_back(std::move(img));
}

// A bare name such as "app.exe" passes without a folder check. A colon counts as a path sign
// because "C:app.exe" names a drive without any slash; names with a path must resolve inside
// FTargetDir.
bool TKvUpdateXML::ProgramInside(const QString &aName) const
{
    const QString name = aName.trimmed();
    if (!name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(':')))
        return true;
    QString path;
    return TkvLib::LocalPath(FTargetDir, name, path);
}

// Shared by the close and run lists; a refused name is logged under aTag and skipped, and the
// remaining entries are still read.
void TKvUpdateXML::AddProgram(QStringList &aList, const pugi::xml_node &aNode, const QString &aTag, QString &aErro)
{
    QString name;
    GetNodeAttr(aNode, "FileName", name, aErro);
    if (!ProgramInside(name)) {
        TkvLib::Log(aTag + QStringLiteral("拒绝程序目录之外的文件：") + name, true);
        return;
    }
    aList << name;
}

void TKvUpdateXML::AddBeforeClose(QStringList &aList, const pugi::xml_node &aNode, QString &aErro)
{
    AddProgram(aList, aNode, QStringLiteral("[升级前关闭]"), aErro);
}

void TKvUpdateXML::AddAfterRun(QStringList &aList, const pugi::xml_node &aNode, QString &aErro)
{
    AddProgram(aList, aNode, QStringLiteral("[升级后打开]"), aErro);
}

} // namespace relupa
