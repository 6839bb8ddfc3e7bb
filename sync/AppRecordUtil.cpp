#include "sync/AppRecordUtil.h"

#include <vector>

namespace vantora {

bool ReadRecord(const TKvMemTable &aDataset, int aRow, TKvObject &aRecord)
{
    if (aRow < 0 || aRow >= aDataset.RecordCount())
        return false;
    const TKvPropList &props = aRecord.Props();
    std::vector<bool> filled(size_t(props.Count()), false);
    for (int c = 0; c < aDataset.FieldCount(); ++c) {
        const QString &name = aDataset.Field(c).Name;
        for (int f = 0; f < props.Count(); ++f) {
            const TKvProp &prop = props[f];
            if (filled[size_t(f)] || !prop.IsScalar() || prop.Name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // The first column of a name wins: in a select * over a join the later one belongs
            // to the joined table.
            filled[size_t(f)] = true;
            const QVariant v = aDataset.Value(aRow, c);
            if (!v.isNull() && !prop.Set(aRecord, v))
                return false;
            break;
        }
    }
    return true;
}

} // namespace vantora
