/*
 * Runs the upgrade scripts kept in SQLite files against the main database. DBUpgrader takes the
 * common file and then the product's; for each, UpgradeFromFile opens the file, makes sure the
 * parameter table exists, reads the stored stamp and passes every newer row to RunUpgradeScript,
 * which chooses by type between plain batches and a create or alter. The first failure ends the
 * run with its text in aErro. The stamp is written once, after the product's last row, so a run
 * that failed midway starts again from the old stamp.
 */
#include "sync/DBUpgraderUtil.h"

#include "foundation/JSONHelperUtil.h"
#include "os/Paths.h"
#include "sync/AppDMUtil.h"
#include "sync/AppVariableUtil.h"
#include "sync/DMUnit.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace vantora {

// aDM is held by reference and must outlive the upgrader.
TDBUpgrader::TDBUpgrader(TDM &aDM, TGetParam aGetParam, TSetParam aSetParam)
    : FDM(aDM)
    , FGetParam(std::move(aGetParam))
    , FSetParam(std::move(aSetParam))
{}

qint64 TDBUpgrader::VersionToInt(const QString &aVersion)
{
    const QString v = aVersion.trimmed();
    if (v.isEmpty())
        return 0;
    // "abcd230518-1030" gives 2305181030, already past the 32-bit range. A shorter stamp gives
    // fewer digits and so a smaller number: "abcd230518" gives 230518.
    const QString digits = v.mid(4, 6) + v.mid(11, 4);
    if (digits.isEmpty())
        return 0;
    // The range is spelled out because QChar::isDigit also accepts the digits of other scripts.
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    return digits.toLongLong();
}

QStringList TDBUpgrader::SplitBatches(const QString &aScript)
{
    // Editors that mangle line ends leave stray carriage returns ("\r\r\n") around a go line.
    static const QRegularExpression go(QStringLiteral("^[ \\t\\r]*go[ \\t\\r]*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList batches;
    QStringList lines;
    // Blank batches are dropped, so two go lines in a row or a leading one yield nothing to run.
    const auto flush = [&] {
        const QString b = lines.join(QStringLiteral("\r\n")).trimmed();
        if (!b.isEmpty())
            batches << b;
        lines.clear();
    };
    for (QString line : aScript.split(QLatin1Char('\n'))) {
        // Lines lose their carriage return here and flush joins them with a full line end, so both
        // kinds of line end give the same batch.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // "a", "go", "b" on three lines give the batches "a" and "b". A line such as "go 5" is no
        // separator and stays in the text. Only the line itself is looked at, so a lone go inside
        // a comment or a string splits too.
        if (go.match(line).hasMatch())
            flush();
        else
            lines << line;
    }
    // The last batch needs no go line after it.
    flush();
    return batches;
}

QString TDBUpgrader::ObjectName(const QString &aScript)
{
    // Only the start of the script matters, since the name comes first.
    QString head = aScript.trimmed().left(100);
    head.remove(QLatin1Char('\n'));
    head.replace(QLatin1Char('\r'), QLatin1Char(' '));
    head.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // A bracketed part may hold blanks and dots of its own.
    QString name;
    // The first pass ends the name at a blank or parenthesis outside brackets and keeps the
    // brackets, which the second pass needs to tell a separating dot from one inside a name.
    // "[dbo].[my view] as select 1" becomes "[dbo].[my view]" and then "my view"; "f_total(@a
    // int)" becomes "f_total".
    bool inBracket = false;
    for (const QChar c : head) {
        if (c == QLatin1Char('['))
            inBracket = true;
        else if (c == QLatin1Char(']'))
            inBracket = false;
        else if (!inBracket && (c == QLatin1Char(' ') || c == QLatin1Char('(')))
            break;
        name += c;
    }
    // "[dbo].[name]" and "dbo.name" name the object "name".
    QStringList parts;
    QString part;
    inBracket = false;
    for (const QChar c : name) {
        if (c == QLatin1Char('['))
            inBracket = true;
        else if (c == QLatin1Char(']'))
            inBracket = false;
        else if (c == QLatin1Char('.') && !inBracket) {
            parts << part;
            part.clear();
        } else
            part += c;
    }
    parts << part;
    QString last = parts.last().trimmed();
    if (last.size() >= 2 && last.startsWith(QLatin1Char('"')) && last.endsWith(QLatin1Char('"')))
        last = last.mid(1, last.size() - 2);
    return last;
}

QString TDBUpgrader::ScriptFile(const QString &aName)
{
    return os::ProgramDir() + QStringLiteral("data/") + aName + QStringLiteral(".dat");
}

bool TDBUpgrader::DBUpgrader(const QString &aSoftVer, int aSoftModel, QString &aErro)
{
    // The common scripts go first, and the product's file is not touched when one of them fails.
    if (!UpgradeFromFile(CommonFile, aSoftModel, aErro))
        return false;
    if (aSoftVer.isEmpty())
        return true;
    return UpgradeFromFile(aSoftVer, aSoftModel, aErro);
}

bool TDBUpgrader::UpgradeFromFile(const QString &aName, int aSoftModel, QString &aErro)
{
    const QString path = ScriptFile(aName);
    if (!QFileInfo(path).isFile()) {
        // The text is set even when model 3 lets the missing file pass, so callers must go by the
        // result and not by whether aErro is empty.
        aErro = QStringLiteral("数据升级文件不存在：") + path;
        return aSoftModel == 3;
    }
    // The file becomes the SQLite connection that the T_UPList query below names; the scripts
    // themselves run without naming one.
    if (!FDM.SQLiteConn(aErro, path, nullptr, true))
        return false;
    QString erro;
    // Without the table the stamp can be neither read nor kept: every sign-in would run it all again.
    if (!InitSysParamTable(erro)) {
        aErro = QStringLiteral("升级时初始化参数表失败，") + erro;
        return false;
    }
    // With no stamp stored, last is 0 and every row with a readable stamp runs.
    const QString stored = FGetParam(StampId, QString()).toString();
    const qint64 last = VersionToInt(stored);
    QString applied = stored;

    TKvMemTable qry;
    if (!FDM.SqlOpen(erro, qry, QStringLiteral("select * from T_UPList where 1=1 order by i_UpOrderNo"),
                     &FDM.FSqliteConn())) {
        aErro = QStringLiteral("查询“") + aName + QStringLiteral("”升级脚本失败：") + erro;
        return false;
    }
    const int fStamp = qry.FieldIndex(QStringLiteral("s_Finally_UpTime"));
    const int fFile = qry.FieldIndex(QStringLiteral("s_UpFileNM"));
    const int fObject = qry.FieldIndex(QStringLiteral("s_UpObject"));
    const int fType = qry.FieldIndex(QStringLiteral("s_UpType"));
    const int fText = qry.FieldIndex(QStringLiteral("m_UpTxt"));
    // Checked before the first script runs, so a file with a missing field changes nothing beyond
    // the parameter table.
    if (fStamp < 0 || fFile < 0 || fObject < 0 || fType < 0 || fText < 0) {
        aErro = QStringLiteral("查询“") + aName + QStringLiteral("”升级脚本失败：升级脚本表缺少字段");
        return false;
    }
    for (int row = 0; row < qry.RecordCount(); ++row) {
        const QString stamp = qry.Value(row, fStamp).toString();
        // A row whose stamp cannot be read counts as 0 and is always skipped, as last is never
        // below 0. last stays fixed during the loop, so several rows sharing one new stamp all
        // run.
        if (VersionToInt(stamp) <= last)
            continue;
        if (!RunUpgradeScript(qry.Value(row, fType).toString(), qry.Value(row, fFile).toString(),
                              qry.Value(row, fObject).toString(), qry.Value(row, fText).toString(), aErro))
            return false;
        // Follows i_UpOrderNo, not the size of the stamps: it ends as the stamp of the last row
        // run.
        applied = stamp;
    }
    // The common file must not store its stamp, because the product's file is compared with the
    // same one. With 2305181030 stored and common scripts up to 2306010000, storing here would
    // make a product script of 2305200000 look already applied.
    if (aName.compare(CommonFile, Qt::CaseInsensitive) == 0)
        return true;
    if (applied.compare(stored, Qt::CaseInsensitive) != 0 && !FSetParam(erro, StampId, applied, StampName)) {
        // Reported: a stamp that is not kept makes the next sign-in run every script again.
        aErro = QStringLiteral("保存升级版本参数失败，") + erro;
        return false;
    }
    return true;
}

bool TDBUpgrader::RunUpgradeScript(const QString &aUpType, const QString &aUpFileName, const QString &aUpObject,
                                   const QString &aUpText, QString &aErro)
{
    // The type is compared trimmed and in upper case; one that is not listed is run as plain
    // batches.
    const QString t = aUpType.trimmed().toUpper();
    if (t == QLatin1String("TB"))
        return UpgradeTable(aUpType, aUpFileName, aUpObject, aUpText, aErro);
    if (t == QLatin1String("VW") || t == QLatin1String("FN") || t == QLatin1String("PR") || t == QLatin1String("TG"))
        return UpgradeObject(aUpType, aUpFileName, aUpObject, aUpText, aErro);
    return UpgradeOther(aUpType, aUpFileName, aUpObject, aUpText, aErro);
}

bool TDBUpgrader::RunBatches(const QString &aUpText, const QString &aFailHead, QString &aErro)
{
    // Batch by batch, as the server's tools do: some statements must open a batch of their own.
    for (const QString &batch : SplitBatches(aUpText)) {
        // The first failing batch ends the script, and nothing here undoes the batches before it.
        QString erro;
        if (!FDM.SqlExec(erro, batch)) {
            aErro = aFailHead + erro;
            DMLog(aErro + QStringLiteral("\r\n") + batch);
            return false;
        }
    }
    return true;
}

// Differs from UpgradeOther only in the head of the failure text.
bool TDBUpgrader::UpgradeTable(const QString &, const QString &, const QString &, const QString &aUpText,
                               QString &aErro)
{
    return RunBatches(aUpText, QStringLiteral("升级数据库表失败："), aErro);
}

bool TDBUpgrader::UpgradeOther(const QString &, const QString &, const QString &, const QString &aUpText,
                               QString &aErro)
{
    return RunBatches(aUpText, QStringLiteral("升级数据库失败："), aErro);
}

// The stored text begins with the object's name, and the verb and keyword are put in front: for
// type VW, "v_item as select 1 as a" becomes "create view v_item as select 1 as a", or "alter view
// ..." when the name exists. It is sent as one batch, because SQL Server wants these statements
// first in their batch; go lines are not split here.
bool TDBUpgrader::UpgradeObject(const QString &aUpType, const QString &, const QString &aUpObject,
                                const QString &aUpText, QString &aErro)
{
    const QString t = aUpType.trimmed().toUpper();
    QString keyword, failHead;
    if (t == QLatin1String("VW")) {
        keyword = QStringLiteral("view");
        failHead = QStringLiteral("升级数据库视图失败：");
    } else if (t == QLatin1String("FN")) {
        keyword = QStringLiteral("function");
        failHead = QStringLiteral("升级数据库函数失败：");
    } else if (t == QLatin1String("PR")) {
        keyword = QStringLiteral("procedure");
        failHead = QStringLiteral("升级过程“") + aUpObject + QStringLiteral("”失败：");
    } else {
        keyword = QStringLiteral("trigger");
        failHead = QStringLiteral("升级触发器“") + aUpObject + QStringLiteral("”失败：");
    }
    const QString script = aUpText.trimmed();
    const QString name = ObjectName(script);
    QString ignored;
    // Looks for the name alone, whatever the object's kind or schema. Altering instead of dropping
    // and creating keeps the permissions granted on the object. Without a readable name the script
    // goes out as a create.
    const bool exists =
        !name.isEmpty() &&
        FDM.SqlExists(QStringLiteral("select 1 from sysobjects where name=") + SqlQuoted(name), ignored);
    const QString sql =
        (exists ? QStringLiteral("alter ") : QStringLiteral("create ")) + keyword + QLatin1Char(' ') + script;
    QString erro;
    if (FDM.SqlExec(erro, sql))
        return true;
    aErro = failHead + erro;
    DMLog(aErro + QStringLiteral("\r\n") + sql);
    return false;
}

bool TDBUpgrader::InitSysParamTable(QString &aResult)
{
    // Both statements test for existence first, so they can run again for every file.
    const QString create = QStringLiteral(
        "if not exists(select 1 from sysobjects where name='ecp_t_system')CREATE TABLE ecp_t_system(  [soft_id] int "
        "NOT NULL,  [sys_id] [varchar](20) NOT NULL,  [sys_name] [varchar](100) NULL,  [sys_value] [varchar](254) "
        "NULL,  [sys_memo] [varchar](254) NULL,  [sys_flag] int DEFAULT '0',  [last_update] [datetime] NULL,  PRIMARY "
        "KEY(soft_id,sys_id))");
    QString erro;
    if (!FDM.SqlExec(erro, create)) {
        aResult = erro;
        DMLog(QStringLiteral("创建配置参数表失败：") + erro + QStringLiteral("\r\n") + create);
        return false;
    }
    // Serves a table that exists without last_update; one just created above has the column
    // already.
    const QString column = QStringLiteral(
        "if not exists(select 1 from sysobjects a, syscolumns b where a.id=b.id and a.name='ecp_t_system' and "
        "b.name='last_update')   alter table ecp_t_system add last_update datetime");
    if (!FDM.SqlExec(erro, column)) {
        aResult = erro;
        DMLog(QStringLiteral("配置参数表新增字段last_update失败：") + erro + QStringLiteral("\r\n") + column);
        return false;
    }
    return true;
}

bool TAppDM::DBUpgrader(QString &aErro)
{
    QString softVer;
    int softModel = 0;
    if (AppVar) {
        // The lock covers only the two copies and is released before the scripts run, which can
        // take long. Without AppVar the code stays empty and the model 0, so only the common file
        // is run and it must exist.
        const auto g = AppVar->Lock();
        softVer = AppVar->SoftVer;
        softModel = AppVar->SoftModel;
    }
    // The lambdas capture this, which holds because the upgrader lives only within this call.
    TDBUpgrader upgrader(
        *this, [this](const QString &aSysId, const QVariant &aDefValue) { return GetSysParam(aSysId, aDefValue); },
        [this](QString &aE, const QString &aSysId, const QVariant &aValue, const QString &aSysName) {
            return SetSysParam(aE, aSysId, aValue, aSysName);
        });
    return upgrader.DBUpgrader(softVer, softModel, aErro);
}

} // namespace vantora
