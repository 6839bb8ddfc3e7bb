/*
 * Gives each pooled module sole ownership of one connection, an OdbcConnection unless another is
 * passed in.
 */
#include "sync/DMObjUnit.h"

#include "sync/OdbcConnection.h"

namespace vantora {

TDMObj::TDMObj()
    : TDMObj(std::make_unique<OdbcConnection>())
{}

TDMObj::TDMObj(std::unique_ptr<IConnection> aConn)
    : FConn(std::move(aConn))
{}

TDMObj::~TDMObj() = default;

} // namespace vantora
