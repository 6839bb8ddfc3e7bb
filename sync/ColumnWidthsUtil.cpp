#include "sync/ColumnWidthsUtil.h"

#include "foundation/JSONHelperUtil.h"
#include "foundation/KvLibUtil.h"

#include <QRegularExpression>

namespace vantora {
namespace {

const char *const kScripts[] = {
#include "ClientTableScripts.inc"
};

} // namespace

void TColumnWidths::ParseScript(const QString &aSql, TKvColumnWidths &aWidths)
{
    static const QRegularExpression table(QStringLiteral("create\\s+table\\s+(?:dbo\\.)?(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression column(QStringLiteral("^\\s*(\\w+)\\s+(n?)(?:var)?char\\s*\\(\\s*(\\d+)\\s*\\)"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::MultilineOption);
    QString name;
    for (const QString &line : aSql.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        const QRegularExpressionMatch t = table.match(line);
        if (t.hasMatch()) {
            name = t.captured(1);
            continue;
        }
        const QRegularExpressionMatch c = column.match(line);
        if (c.hasMatch() && !name.isEmpty())
            aWidths.Set(name, c.captured(1), {c.captured(3).toInt(), !c.captured(2).isEmpty()});
    }
}

const TKvColumnWidths &TColumnWidths::Scripted()
{
    static const TKvColumnWidths widths = [] {
        TKvColumnWidths w;
        for (const char *script : kScripts)
            ParseScript(QString::fromUtf8(script), w);
        return w;
    }();
    return widths;
}

QString TColumnWidths::Fit(const QString &aTable, const QString &aColumn, const QString &aText, const QString &aRow)
{
    const std::shared_ptr<const TKvColumnWidths> installed = TKvRttiHelper::ColumnWidths();
    const TKvColumnWidths::TWidth *w = installed ? installed->Find(aTable, aColumn) : nullptr;
    if (!w)
        w = Scripted().Find(aTable, aColumn);
    bool cut = false;
    const QString fitted = w ? TKvRttiHelper::FitText(aText, *w, cut) : aText;
    if (cut)
        TkvLib::Log(QStringLiteral("[SQL]表") + aTable + QStringLiteral("列") + aColumn +
                        QStringLiteral("的文本超出列宽，已截断；行：") + aRow,
                    true);
    return fitted;
}

QString TColumnWidths::CatalogSql()
{
    return QStringLiteral("select table_name,column_name,data_type,character_maximum_length,character_octet_length "
                          "from information_schema.columns where table_name like 'ecp!_t!_%' escape '!' and "
                          "data_type in ('char','varchar','nchar','nvarchar')");
}

bool TColumnWidths::Load(IConnection &aConn, QString &aErro)
{
    auto widths = std::make_shared<TKvColumnWidths>(Scripted());
    TKvMemTable cat;
    const bool read = aConn.Query(CatalogSql(), cat, aErro);
    if (read) {
        TKvColumnWidths found;
        for (int r = 0; r < cat.RecordCount(); ++r) {
            const bool wide = cat.Value(r, 2).toString().startsWith(QLatin1Char('n'), Qt::CaseInsensitive);
            // -1: max, no width to keep to.
            const int size = cat.Value(r, wide ? 3 : 4).toInt();
            found.Set(cat.Value(r, 0).toString(), cat.Value(r, 1).toString(), {size > 0 ? size : 0, wide});
        }
        for (const QString &t : found.Tables())
            widths->TakeTable(found, t);
    } else {
        TkvLib::Log(QStringLiteral("[DM]读取数据库的列宽失败，按客户端的建表脚本：") + aErro, true);
    }
    TKvRttiHelper::SetColumnWidths(std::move(widths));
    return read;
}

} // namespace vantora
