/*
 * Puts message and number into one text, so "ok" with 0 gives ok[0].
 */
#include "platform/WMRespondUtil.h"

namespace vantora {

QString TWMCode::ToString() const
{
    return errmsg + QLatin1Char('[') + QString::number(errcode) + QLatin1Char(']');
}

} // namespace vantora
