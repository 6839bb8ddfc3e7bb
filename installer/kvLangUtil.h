#pragma once
// The texts the installer shows: a built-in table of "IDS_<KEY>=<text>" lines and an optional
// override table packed into the installer as the resource "app_lang_config".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirnel {

class TkvLang
{
public:
    TkvLang();
    ~TkvLang() = default;
    TkvLang(const TkvLang &) = delete;
    TkvLang &operator=(const TkvLang &) = delete;

    // One key, or keys separated by "," whose texts are joined without a separator. A key found
    // in neither table adds nothing; an empty override text does not hide the built-in one.
    QString GetText(const QString &aKeys) const;
    // GetText, then each "%s" takes the next argument ("%%" is a "%"). A "%s" without an argument
    // stays empty; any other "%" sequence is kept as it stands.
    QString GetFmtText(const QString &aKeys, const QStringList &aArgs) const;

    // A raw data resource of the installer; none when it is missing or cannot be read.
    static std::optional<QByteArray> GetResStream(const QString &aName);

    void LoadDefault();
    void LoadConfig();

    const QStringList &DefaultList() const { return FDefault; }
    const QStringList &ConfigList() const { return FConfig; }

private:
    QStringList FDefault;
    QStringList FConfig;
};

// The one table of the process, made and freed by the engine; nullptr until then (windows keep
// their own fixed texts meanwhile).
extern TkvLang *KvLang;

} // namespace mirnel
