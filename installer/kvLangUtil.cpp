/*
 * Looks up the installer's texts by key in two lists of "name=text" lines, the override from the
 * packed resource first and the built-in table second. Both lists are filled when a TkvLang is
 * constructed and are only read by the lookups, which join the texts of several keys and can then
 * place arguments into the joined text. A missing override resource is no error: its list stays
 * empty and the built-in texts answer.
 */
#include "installer/kvLangUtil.h"

#include "os/AnsiCodePage.h"
#include "os/Resources.h"

namespace mirnel {

TkvLang *KvLang = nullptr;

namespace {

// The literals are decoded as UTF-8, so this source has to stay in that encoding. A lookup stops
// at the first match, which means a second line with the same name would never be reached. The
// "%s" marks take arguments by position: IDS_DISKINFO needs the drive, the total and the free
// space in that order.
const char *const KDefaultTexts[] = {
    "IDS_WELCOME=欢迎安装使用",
    "IDS_THANKTOUSE=感谢使用",
    "IDS_SORRYTOUNINSTALL=遗憾离开",
    "IDS_AGREEMENT=软件许可协议",
    "IDS_READANDAGREEN=阅读并同意",
    "IDS_CUSTOMOPTION=自定义选项",
    "IDS_SETUPPATH=安装目录：",
    "IDS_SETUPPATH_GROUP=Kavo软件",
    "IDS_CREATEDESKTOPICON=创建桌面图标",
    "IDS_CREATESTARTMENU=创建开始菜单",
    "IDS_UNINSTALL_DEEPNESS=完全卸载(删除配置)",
    "IDS_DELETEDESKTOPICON=卸载桌面图标",
    "IDS_DELETESTARTMENU=卸载开始菜单",
    "IDS_BUTTON_NEXTSTEP=下一步",
    "IDS_BUTTON_BACKSTEP=上一步",
    "IDS_BUTTON_CONFIG=配置",
    "IDS_PLEASESELECTITEM=请选择%s模块",
    "IDS_ITEMNEEDDISKLABEL=安装需要：",
    "IDS_ITEMNEEDDISK=的空间（在 %s 驱动器上）",
    "IDS_DISKINFO=磁盘 %s 总空间：%s，可用：%s",
    "IDS_ISUSEUPDATAMODEL=检测到主服务正在运行，是否使用升级模式安装(不关闭后台服务)？",
    "IDS_CHANGE_DESC=安装新功能或移除已安装功能",
    "IDS_REPAIR_DESC=重新安装之前已安装功能",
    "IDS_UNINSTALL_DESC=移除已安装功能",
    "IDS_INSTALLTITLE=安装",
    "IDS_CONFIGTITLE=安装配置",
    "IDS_PLEASECONFIG=请设置参数：",
    "IDS_INSTALLFINISHTITLE=安装完成",
    "IDS_BUTTON_FINISH=完成",
    "IDS_STARTUP_AUTORUN=开机启动",
    "IDS_FIALED=失败",
    "IDS_SUCCESS=成功",
    "IDS_ERRO=出错",
    "IDS_FINISH=完成",
    "IDS_BUTTON_YES=是",
    "IDS_BUTTON_NO=否",
    "IDS_BUTTON_OK=确定",
    "IDS_BUTTON_CANCEL=取消",
    "IDS_BUTTON_RETRY=重试",
    "IDS_BUTTON_READY=准备",
    "IDS_BUTTON_INSTALL=安装",
    "IDS_BUTTON_CHANGE=修改",
    "IDS_BUTTON_REPAIR=修复",
    "IDS_BUTTON_UNINSTALL=卸载",
    "IDS_BUTTON_COPY=复制",
    "IDS_BUTTON_CUT=剪切",
    "IDS_BUTTON_PASTE=粘贴",
    "IDS_PLEASE=请",
    "IDS_READY=准备",
    "IDS_IMMEDIATE=立即",
    "IDS_INSTALL=安装",
    "IDS_IMMEDIATEINSTALL=立即安装",
    "IDS_CHANGE=修改",
    "IDS_REPAIR=修复",
    "IDS_UNINSTALL=卸载",
    "IDS_RUN=运行",
    "IDS_RESET=重启",
    "IDS_STOP=停止",
    "IDS_STOPED=已停止",
    "IDS_CLOSE=关闭",
    "IDS_CLOSED=已关闭",
    "IDS_WAIT=等待",
    "IDS_SELECT=选择",
    "IDS_DOWNLOAD=下载",
    "IDS_CHECK=检查",
    "IDS_COPY=拷贝",
    "IDS_SAVE=保存",
    "IDS_OUTPUT=释放",
    "IDS_READ=读取",
    "IDS_UNZIP=解压",
    "IDS_ZIP=压缩",
    "IDS_REGISTER=注册",
    "IDS_CONFIG=设置",
    "IDS_INPUT=输入",
    "IDS_GET=获取",
    "IDS_SET=设置",
    "IDS_CREATE=创建",
    "IDS_PACKAGE=包",
    "IDS_FILE=文件",
    "IDS_FOLDER=文件夹",
    "IDS_FONT=字体",
    "IDS_COMPONENT=组件",
    "IDS_APP=程序",
    "IDS_APP_ITEM=模块",
    "IDS_SYSTEM=系统",
    "IDS_SERVICE=服务",
    "IDS_TASK=任务",
    "IDS_PARAMS=参数",
    "IDS_TIME=时间",
    "IDS_DAILOG_MESSAGE=消息",
    "IDS_DAILOG_QUERY=询问",
    "IDS_DAILOG_MSGDETAIL=详细信息：",
    "IDS_SYSREQUIRE=系统要求",
    "IDS_CURRSYSTEM=当前系统",
    "IDS_PLEASEWAITING=请稍候",
    "IDS_PLEASERETRY=请重试",
    "IDS_CHECKING=正在检查",
    "IDS_OUTPUTING=正在释放",
    "IDS_INSTALLING=正在安装",
    "IDS_UNINSTALLING=正在卸载",
    "IDS_RUNNING=正在运行",
    "IDS_CLOSING=正在关闭",
    "IDS_STARTING=正在启动",
    "IDS_STOPING=正在停止",
    "IDS_RESETING=正在重启",
    "IDS_CONFIGING=正在设置",
    "IDS_DELETEING=正在删除",
    "IDS_NEED=需要",
    "IDS_UNNEED=不需要",
    "IDS_IS=是否",
    "IDS_YES=是",
    "IDS_NOT=否",
    "IDS_HAVENOT=没有",
    "IDS_CANNOT=不能",
    "IDS_CANNOTCONTINUE=不能继续",
    "IDS_MSG_INSTALLSYSREQUIRE=注意：安装包不支持当前操作系统，是否继续安装！？",
    "IDS_MSG_INSTALLPATHCANNOTNULL=抱歉，请输入或选择安装路径！",
    "IDS_MSG_INSTALLPATHCANNOTACCESS=抱歉，选择的安装路径不能访问！",
    "IDS_MSG_INSTALLPATHINSUFFICIENTSPACE=抱歉，选择的安装磁盘空间不足，请重新选择！",
    "IDS_MSG_INSTALLPATH_PLEASESELECT=请选择需要安装“本模块”的软件目录...",
    "IDS_MSG_INSTALL_CHECKISRUNING=检测到%s正在运行",
    "IDS_MSG_INSTALL_EXE_FILE_ISRUNING=检测到程序“%s”正在运行，是否关闭？",
    "IDS_MSG_INSTALL_EXE_FILE_ISRUNING_KILL_FAIL=检测到程序“%s”正在运行，关闭时失败！",
};

// The text after the first "=" of the first line whose name (the text before it) is aKey.
QString valueOf(const QStringList &aList, const QString &aKey)
{
    for (const QString &line : aList) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Blank lines and lines without "=" are passed over. Names are compared without trimming,
        // so "IDS_YES =x" does not answer for IDS_YES.
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(aKey, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    // A missing key and a line with nothing after its "=" both come back empty; GetText relies on
    // that to fall through to the next table.
    return QString();
}

} // namespace

TkvLang::TkvLang()
{
    LoadDefault();
    LoadConfig();
}

void TkvLang::LoadDefault()
{
    FDefault.clear();
    for (const char *line : KDefaultTexts)
        FDefault << QString::fromUtf8(line);
}

void TkvLang::LoadConfig()
{
    // Cleared before the read, so a reload that finds no resource also drops the earlier
    // overrides.
    FConfig.clear();
    const std::optional<QByteArray> data = GetResStream(QStringLiteral("app_lang_config"));
    if (!data)
        return;
    // The override is written in the system code page; a UTF-8 mark says otherwise.
    QString text;
    // The three bytes of the mark are cut off before decoding. UTF-8 text without them takes the
    // code page branch.
    if (data->startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(data->mid(3));
    else
        text = os::AnsiDecode(*data);
    // Pairs go first: replacing the lone "\r" before them would turn each "\r\n" into two line
    // ends and add blank lines to the list.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FConfig = text.split(QLatin1Char('\n'));
    // Text ending in a line end splits into one empty item too many: "A=1\n" gives "A=1" and "".
    // An empty resource likewise ends as an empty list.
    if (!FConfig.isEmpty() && FConfig.last().isEmpty())
        FConfig.removeLast();
}

QString TkvLang::GetText(const QString &aKeys) const
{
    QString result;
    // "IDS_IMMEDIATE,IDS_INSTALL" gives "立即安装" from the built-in table. Keys are not trimmed, so a
    // space after the comma makes the next key miss.
    for (const QString &key : aKeys.split(QLatin1Char(','))) {
        // An empty key would otherwise match a line that begins with "=".
        if (key.isEmpty())
            continue;
        // The choice of table is made per key, so one joined text can mix override and built-in
        // parts.
        QString v = valueOf(FConfig, key);
        if (v.isEmpty())
            v = valueOf(FDefault, key);
        result += v;
    }
    return result;
}

QString TkvLang::GetFmtText(const QString &aKeys, const QStringList &aArgs) const
{
    // Texts may come from a packed resource, so the arguments are placed by hand: a stray
    // specifier can neither read past the arguments nor stop the installer.
    const QString format = GetText(aKeys);
    QString result;
    // Counts the "%s" marks met across the whole joined text, so arguments run on from one key's
    // text into the next. IDS_DISKINFO with the single argument "C:" gives "磁盘 C: 总空间：，可用：".
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            result += c;
            continue;
        }
        const QChar spec = format[i + 1];
        if (spec == QLatin1Char('s') || spec == QLatin1Char('S')) {
            // The argument is appended to the result and not scanned again, so a "%s" inside a
            // path stays as it is.
            if (next < aArgs.size())
                result += aArgs[next];
            ++next;
            ++i;
        } else if (spec == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++i;
        } else {
            // Only the "%" is copied here; the character after it is handled by the next pass, so
            // "%d" comes out unchanged.
            result += c;
        }
    }
    return result;
}

std::optional<QByteArray> TkvLang::GetResStream(const QString &aName)
{
    QByteArray data;
    if (!os::ReadResource(aName, data))
        return std::nullopt;
    return data;
}

} // namespace mirnel
