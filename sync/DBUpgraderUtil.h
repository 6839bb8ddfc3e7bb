#pragma once
// The schema upgrade: the scripts of the files "data/99999.dat" (common to all products) and
// "data/<product code>.dat" beside the program (table T_UPList) that are newer than the stamp
// "DBLastUpdateVer" of ecp_t_system run on the main connection, in i_UpOrderNo order; the stamp
// of the last one applied is stored after the product's file.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vantora {

class TDM;

class TDBUpgrader
{
public:
    // The parameter store of ecp_t_system for the account number (GetSysParam, SetSysParam).
    using TGetParam = std::function<QVariant(const QString &aSysId, const QVariant &aDefValue)>;
    using TSetParam =
        std::function<bool(QString &aErro, const QString &aSysId, const QVariant &aValue, const QString &aSysName)>;

    TDBUpgrader(TDM &aDM, TGetParam aGetParam, TSetParam aSetParam);

    // aSoftVer: the product code (empty: the common file only); aSoftModel 3 lets a missing
    // file pass. True when every file was processed without failure.
    bool DBUpgrader(const QString &aSoftVer, int aSoftModel, QString &aErro);
    bool UpgradeFromFile(const QString &aName, int aSoftModel, QString &aErro);
    bool RunUpgradeScript(const QString &aUpType, const QString &aUpFileName, const QString &aUpObject,
                          const QString &aUpText, QString &aErro);
    bool UpgradeTable(const QString &aUpType, const QString &aUpFileName, const QString &aUpObject,
                      const QString &aUpText, QString &aErro);
    bool UpgradeObject(const QString &aUpType, const QString &aUpFileName, const QString &aUpObject,
                       const QString &aUpText, QString &aErro);
    bool UpgradeOther(const QString &aUpType, const QString &aUpFileName, const QString &aUpObject,
                      const QString &aUpText, QString &aErro);
    bool InitSysParamTable(QString &aResult);

    // The ten digits of a stamp (characters 5 to 10 and 12 to 15) as a number; 0 when they are
    // not all digits. 64-bit, so that stamps of later years stay greater than earlier ones.
    static qint64 VersionToInt(const QString &aVersion);
    // The batches of a script: the text between lines that hold only "go" (any case).
    static QStringList SplitBatches(const QString &aScript);
    // The name an object script starts with, without schema, brackets or parameter list.
    static QString ObjectName(const QString &aScript);
    // The full path of a script file beside the program.
    static QString ScriptFile(const QString &aName);

    static inline const QString CommonFile = QStringLiteral("99999");
    static inline const QString StampId = QStringLiteral("DBLastUpdateVer");
    static inline const QString StampName = QStringLiteral("数据库升级版本");

private:
    bool RunBatches(const QString &aUpText, const QString &aFailHead, QString &aErro);

    TDM &FDM;
    TGetParam FGetParam;
    TSetParam FSetParam;
};

} // namespace vantora
