#pragma once
#include "sync/IConnection.h"

#include <memory>

namespace vantora {

// A pooled data module: one connection of its own, without parameters until first use.
class TDMObj
{
public:
    TDMObj(); // SQL Server over ODBC
    explicit TDMObj(std::unique_ptr<IConnection> aConn);
    virtual ~TDMObj();
    TDMObj(const TDMObj &) = delete;
    TDMObj &operator=(const TDMObj &) = delete;

    IConnection *conn() const { return FConn.get(); }

private:
    std::unique_ptr<IConnection> FConn;
};

} // namespace vantora
