// A stand-in ODBC driver, loaded by the driver manager from its path (DRIVER={<path>}): it logs in
// whatever the connection string, runs every statement as one that returns no rows, and fails a
// commit as the variable KV_FAKE_ODBC_COMMIT says: "<SQLSTATE>:<native>:<message>" gives that
// diagnostic record, "-" a failure without any; unset or empty, the commit succeeds.
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What every handle given out points to, whether environment, connection or statement. It holds at
// most one diagnostic record; State, Message and Native count only while HasDiag is true, because
// Clear drops the flag and leaves the old texts in place.
struct THandle
{
    SQLSMALLINT Type;
    bool HasDiag = false;
    std::string State, Message;
    SQLINTEGER Native = 0;
};

THandle *Of(SQLHANDLE aHandle)
{
    return static_cast<THandle *>(aHandle);
}

// ODBC diagnostics describe the latest call on a handle, so entry points that may follow a failed
// one drop the old record first. A null handle is accepted.
void Clear(SQLHANDLE aHandle)
{
    if (aHandle)
        Of(aHandle)->HasDiag = false;
}

// Copies aText into a buffer of aChars units of type C, cut and terminated; its length into aLen.
template<class C, class L>
void Put(const std::string &aText, C *aOut, SQLSMALLINT aChars, L *aLen)
{
    // The full length is reported even when the text is cut, so the caller can tell: "abcdef" into
    // 4 units gives "abc" and length 6. It is also reported without a buffer, which lets a caller
    // ask for the size first.
    if (aLen)
        *aLen = L(aText.size());
    if (!aOut || aChars <= 0)
        return;
    // One unit is kept for the terminator; the check above guarantees aChars is at least 1 here.
    const size_t n = std::min(aText.size(), size_t(aChars - 1));
    // Going through unsigned char keeps a byte above 127 from being sign-extended when C is wider
    // than a byte.
    for (size_t i = 0; i < n; ++i)
        aOut[i] = C(static_cast<unsigned char>(aText[i]));
    aOut[n] = 0;
}

// Shared by the narrow and wide entry points; C is the only difference, as this call counts its
// message buffer in characters for both.
template<class C>
SQLRETURN DiagRec(SQLSMALLINT aType, SQLHANDLE aHandle, SQLSMALLINT aRec, C *aState, SQLINTEGER *aNative, C *aMsg,
                  SQLSMALLINT aMax, SQLSMALLINT *aLen)
{
    (void)aType;
    // Records are numbered from 1 and there is at most one, so a caller that loops over them gets
    // the end at record 2.
    if (!aHandle || aRec != 1 || !Of(aHandle)->HasDiag)
        return SQL_NO_DATA;
    const THandle &h = *Of(aHandle);
    // A SQLSTATE has five characters, plus the terminator. The cast gives the template a length
    // type to deduce, which a bare nullptr cannot.
    Put(h.State, aState, 6, static_cast<SQLSMALLINT *>(nullptr));
    if (aNative)
        *aNative = h.Native;
    Put(h.Message, aMsg, aMax, aLen);
    return SQL_SUCCESS;
}

// Answers just two header fields (record 0), both worked out from HasDiag. The two are written
// with different widths, so each needs its own cast. Other requests, including those for the
// fields of record 1, get SQL_NO_DATA.
SQLRETURN DiagField(SQLHANDLE aHandle, SQLSMALLINT aRec, SQLSMALLINT aField, SQLPOINTER aOut)
{
    if (aRec == 0 && aField == SQL_DIAG_NUMBER && aOut) {
        *static_cast<SQLINTEGER *>(aOut) = aHandle && Of(aHandle)->HasDiag ? 1 : 0;
        return SQL_SUCCESS;
    }
    if (aRec == 0 && aField == SQL_DIAG_RETURNCODE && aOut) {
        *static_cast<SQLRETURN *>(aOut) = aHandle && Of(aHandle)->HasDiag ? SQL_ERROR : SQL_SUCCESS;
        return SQL_SUCCESS;
    }
    return SQL_NO_DATA;
}

SQLRETURN Info(SQLUSMALLINT aType, SQLPOINTER aOut, SQLSMALLINT aMax, SQLSMALLINT *aLen, bool aWide)
{
    // SQLGetInfo counts in bytes even in its wide form, while Put counts units. The buffer size is
    // therefore divided before the call and the length multiplied after it: with two-byte units, a
    // 12-byte buffer holds 5 characters and a terminator, and "kvfakeodbc" reports 20.
    const auto text = [&](const char *aText) {
        if (aWide)
            Put(aText, static_cast<SQLWCHAR *>(aOut), SQLSMALLINT(aMax / SQLSMALLINT(sizeof(SQLWCHAR))), aLen);
        else
            Put(aText, static_cast<SQLCHAR *>(aOut), aMax, aLen);
        if (aWide && aLen)
            *aLen = SQLSMALLINT(*aLen * SQLSMALLINT(sizeof(SQLWCHAR)));
        return SQL_SUCCESS;
    };
    switch (aType) {
    case SQL_DRIVER_ODBC_VER:
        return text("03.00");
    case SQL_DRIVER_NAME:
        return text("kvfakeodbc");
    case SQL_DRIVER_VER:
        return text("01.00.0000");
    // Tells the caller that cursors survive the end of a transaction, so it need not reopen them.
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
        if (aOut)
            *static_cast<SQLUSMALLINT *>(aOut) = SQL_CB_PRESERVE;
        return SQL_SUCCESS;
    default:
        // Other information types read as zero, which is also an empty string for the textual
        // ones. The amount cleared follows the stated size, so a small buffer is not overrun: 4
        // bytes when they fit, 2 for a size of 2, nothing for 0.
        if (aOut && aMax >= SQLSMALLINT(sizeof(SQLUINTEGER)))
            std::memset(aOut, 0, sizeof(SQLUINTEGER));
        else if (aOut && aMax > 0)
            std::memset(aOut, 0, size_t(aMax));
        if (aLen)
            *aLen = 0;
        return SQL_SUCCESS;
    }
}

} // namespace

extern "C" {

// Each handle is a separate heap object that lives until SQLFreeHandle deletes it. The parent in
// aInput is not recorded, so freeing a connection does not free its statements.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT aType, SQLHANDLE aInput, SQLHANDLE *aOut)
{
    (void)aInput;
    *aOut = new THandle{aType};
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT aType, SQLHANDLE aHandle)
{
    (void)aType;
    delete Of(aHandle);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV aEnv, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    Clear(aEnv);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER aOut, SQLINTEGER, SQLINTEGER *)
{
    // The answer is ODBC 3 whatever SQLSetEnvAttr was given, since that call stores nothing.
    if (aOut)
        *static_cast<SQLINTEGER *>(aOut) = SQL_OV_ODBC3;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC aDbc, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    Clear(aDbc);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC aDbc, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    Clear(aDbc);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC, SQLINTEGER aAttr, SQLPOINTER aOut, SQLINTEGER, SQLINTEGER *)
{
    // A caller that checks whether the connection is still alive is told that it is; other
    // attributes read as 0.
    if (aOut)
        *static_cast<SQLUINTEGER *>(aOut) = aAttr == SQL_ATTR_CONNECTION_DEAD ? SQL_CD_FALSE : 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC aDbc, SQLINTEGER aAttr, SQLPOINTER aOut, SQLINTEGER aMax, SQLINTEGER *aLen)
{
    return SQLGetConnectAttr(aDbc, aAttr, aOut, aMax, aLen);
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC aDbc, SQLHWND, SQLCHAR *, SQLSMALLINT, SQLCHAR *aOut, SQLSMALLINT aMax,
                                   SQLSMALLINT *aLen, SQLUSMALLINT)
{
    Clear(aDbc);
    // The completed connection string handed back is empty, with length 0.
    Put("", aOut, aMax, aLen);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC aDbc, SQLHWND, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *aOut, SQLSMALLINT aMax,
                                    SQLSMALLINT *aLen, SQLUSMALLINT)
{
    Clear(aDbc);
    Put("", aOut, aMax, aLen);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC aDbc)
{
    Clear(aDbc);
    return SQL_SUCCESS;
}

// The variable is read on every call, so a test can change the outcome between two commits on one
// connection. A rollback succeeds whatever it says.
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT, SQLHANDLE aHandle, SQLSMALLINT aCompletion)
{
    // Must come before the early return: otherwise a commit that succeeds after a failed one would
    // still show the old record.
    Clear(aHandle);
    const char *said = std::getenv("KV_FAKE_ODBC_COMMIT");
    if (aCompletion != SQL_COMMIT || !said || !*said)
        return SQL_SUCCESS;
    // With "-" HasDiag stays false, so the caller gets SQL_ERROR and then finds no record to
    // explain it.
    if (std::strcmp(said, "-") != 0) {
        const std::string s(said);
        // Only the first two colons separate, so the message may contain more.
        // "40001:1205:Deadlock: retry" gives a = 5 and b = 10, hence state 40001, native code 1205
        // and the text "Deadlock: retry" behind the prefix.
        const size_t a = s.find(':'), b = s.find(':', a + 1);
        THandle &h = *Of(aHandle);
        h.HasDiag = true;
        h.State = s.substr(0, a);
        h.Native = SQLINTEGER(std::atoi(s.substr(a + 1, b - a - 1).c_str()));
        h.Message = "[FakeOdbc][SQL Server]" + s.substr(b + 1);
    }
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT aType, SQLHANDLE aHandle, SQLSMALLINT aRec, SQLCHAR *aState,
                                SQLINTEGER *aNative, SQLCHAR *aMsg, SQLSMALLINT aMax, SQLSMALLINT *aLen)
{
    return DiagRec(aType, aHandle, aRec, aState, aNative, aMsg, aMax, aLen);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT aType, SQLHANDLE aHandle, SQLSMALLINT aRec, SQLWCHAR *aState,
                                 SQLINTEGER *aNative, SQLWCHAR *aMsg, SQLSMALLINT aMax, SQLSMALLINT *aLen)
{
    return DiagRec(aType, aHandle, aRec, aState, aNative, aMsg, aMax, aLen);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT, SQLHANDLE aHandle, SQLSMALLINT aRec, SQLSMALLINT aField, SQLPOINTER aOut,
                                  SQLSMALLINT, SQLSMALLINT *)
{
    return DiagField(aHandle, aRec, aField, aOut);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT, SQLHANDLE aHandle, SQLSMALLINT aRec, SQLSMALLINT aField,
                                   SQLPOINTER aOut, SQLSMALLINT, SQLSMALLINT *)
{
    return DiagField(aHandle, aRec, aField, aOut);
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC, SQLUSMALLINT aType, SQLPOINTER aOut, SQLSMALLINT aMax, SQLSMALLINT *aLen)
{
    return Info(aType, aOut, aMax, aLen, false);
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC, SQLUSMALLINT aType, SQLPOINTER aOut, SQLSMALLINT aMax, SQLSMALLINT *aLen)
{
    return Info(aType, aOut, aMax, aLen, true);
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT aStmt, SQLCHAR *, SQLINTEGER)
{
    Clear(aStmt);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT aStmt, SQLWCHAR *, SQLINTEGER)
{
    Clear(aStmt);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT, SQLSMALLINT *aCount)
{
    *aCount = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT, SQLLEN *aCount)
{
    *aCount = 0;
    return SQL_SUCCESS;
}

// Ends a caller's loop over result sets after the first one.
SQLRETURN SQL_API SQLMoreResults(SQLHSTMT)
{
    return SQL_NO_DATA;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT)
{
    return SQL_NO_DATA;
}

// Whatever the option, the handle stays allocated; only SQLFreeHandle deletes it.
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT)
{
    return SQL_SUCCESS;
}

} // extern "C"
