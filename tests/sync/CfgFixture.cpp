/*
 * Looks up product codes in the SoftVerInfos table by dbMode, so tests ask for a kind of product
 * instead of naming a code; a kind with no matching row gives a null QString.
 */
#include "CfgFixture.h"

namespace synctest {

using vantora::RSoftVerInfo;
using vantora::SoftVerInfos;

QString DirectCode(bool aWithDefDB)
{
    // The != pairs a non-empty default database with aWithDefDB true, and an empty one with false.
    for (const RSoftVerInfo &s : SoftVerInfos())
        if (s.dbMode == 0 && s.defDBName.isEmpty() != aWithDefDB)
            return s.code;
    return QString();
}

QString AccountCode(int aIndex)
{
    // aIndex drops only on dbMode 1 rows, so 1 passes over the first of them and returns the
    // second.
    for (const RSoftVerInfo &s : SoftVerInfos())
        if (s.dbMode == 1 && aIndex-- == 0)
            return s.code;
    return QString();
}

QString HostedCode()
{
    for (const RSoftVerInfo &s : SoftVerInfos())
        if (s.dbMode == 2)
            return s.code;
    return QString();
}

} // namespace synctest
