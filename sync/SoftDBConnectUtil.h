#pragma once
// How the client reaches the back-office database in each database mode: 0 the values the
// operator typed, 1 the account service's answer, 2 a hosted account service's answer checked
// against the configured database id. The application service and the settings window call these
// through TAppHelper and TAppDM.
#include <QString>

namespace vantora {

class TDM;

// One enciphered credential of the account service: trimmed; an empty value stays empty; a value
// that does not decipher (or deciphers to nothing) is taken as it came.
QString DecryptField(const QString &aValue);

// Asks the account service at aSvrHost:aSvrPort for the connection of the database aDataBase
// (trimmed; empty asks for the service's own). 1 with the answer in the out values, 0 with the
// failure's text in aMsg. A server that names itself locally ("127.0.0.1", ".", "...local...") is
// reached at aSvrHost. An answer whose result is false or that names no server is a failure.
int SoftGetDBParam(const QString &aSvrHost, int aSvrPort, QString &aServerName, int &aPort, QString &aDataBase,
                   QString &aConName, QString &aUser, QString &aPswd, QString &aMsg);

// The id of the hosted database reached on aDM's main connection (its 'hq_clearround' value);
// empty when there is none or the query fails. Always 1.
int SoftGetDBId(TDM &aDM, QString &aResult, QString &aDBId);

// Resolves the connection values of AppVar's DBMode, stores them in AppVar (not in the
// configuration) and opens aDM's main connection when it is closed. False with the operator's
// text in aResult, which never holds the login or the password of the account service.
bool GetSoftDBConnect(TDM &aDM, QString &aResult);

} // namespace vantora
