#include "tests/support/FakeBackOfficeData.h"

#include "sync/DMUnit.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

const QString kSqlDir = QStringLiteral(VANTORA_SQL_DIR);

void execOrFail(FakeBackOffice &aBackOffice, const QString &aSql)
{
    vantora::TDM dm(aBackOffice.NewConnection(), nullptr);
    QString erro;
    if (!dm.SQLServerConn(erro, QStringLiteral("substitute"), QStringLiteral("sa"), QString(),
                          QStringLiteral("backoffice")) ||
        !dm.SqlExec(erro, aSql))
        ADD_FAILURE() << "setting up the substitute back office failed: " << erro.toStdString() << "\n"
                      << aSql.toStdString();
}

} // namespace

QString ClientTableSql(const QString &aTable)
{
    QFile f(kSqlDir + QLatin1Char('/') + aTable + QStringLiteral(".sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            lines << line;
    return lines.join(QLatin1Char('\n')).trimmed();
}

void CreateClientTables(FakeBackOffice &aBackOffice)
{
    const QStringList files = QDir(kSqlDir).entryList({QStringLiteral("ecp_t_*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        ADD_FAILURE() << "no create table sources in " << kSqlDir.toStdString();
    for (const QString &file : files)
        execOrFail(aBackOffice, ClientTableSql(file.chopped(4)));
}

} // namespace testsupport
