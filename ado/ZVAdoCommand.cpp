#include "ado/ZVAdoCommand.h"

#include "ado/ZVAdoImpl.h"
#include "ado/ZVAdoRecordset.h"
#include "frame/ZVString.h"

namespace zv {

AdoCommandImpl::~AdoCommandImpl() = default;

ProviderRequest AdoCommandImpl::Request(long type, bool wantRows) const {
    if (text.empty()) ThrowAdo(adErrIllegalOperation, u"The command has no command text.");
    ProviderRequest request;
    request.sql = StatementFor(text, type, parameters.size());
    request.wantRows = wantRows;
    request.storedProcedure = type == adCmdStoredProc;
    request.timeoutSeconds = timeout;
    request.parameters.reserve(parameters.size());
    for (const auto& p : parameters) request.parameters.push_back(p->p);
    return request;
}

ProviderStatement& AdoCommandImpl::PreparedFor(const ProviderRequest& request) {
    std::vector<DataTypeEnum> types;
    types.reserve(parameters.size());
    for (const auto& p : parameters) types.push_back(p->p.type);
    if (!statement || statementSql != request.sql || statementTypes != types ||
        statementGeneration != connection->generation) {
        statement.reset();
        statement = connection->Session().Prepare(request);
        statementSql = request.sql;
        statementTypes = std::move(types);
        statementGeneration = connection->generation;
    }
    return *statement;
}

ProviderResult AdoCommandImpl::Run(long options, bool& wantRows) {
    if (!connection) ThrowAdo(adErrInvalidConnection, u"The command has no active connection.");
    auto& session = connection->Session();
    const long type = CommandTypeOf(options, this->type);
    wantRows = options == adOptionUnspecified || (options & adExecuteNoRecords) == 0;
    const ProviderRequest request = Request(type, wantRows);

    ProviderResult result;
    if (parameters.empty() && !prepared) {
        result = session.Execute(request);
    } else {
        PreparedFor(request);
        try {
            result = statement->Execute(request.parameters, wantRows, timeout);
        } catch (...) {
            for (const auto& p : parameters) p->chunkRestarts = true;
            throw;
        }
    }
    for (const auto& p : parameters) p->chunkRestarts = true;
    return result;
}

}  // namespace zv

ZVAdoCommand::ZVAdoCommand() : m_impl(std::make_shared<zv::AdoCommandImpl>()) {}
ZVAdoCommand ZVAdoCommand::Null() {
    ZVAdoCommand c;
    c.m_impl.reset();
    return c;
}

zv::AdoCommandImpl& ZVAdoCommand::Impl() const {
    if (!m_impl) zv::ThrowNullObject(u"Command");
    return *m_impl;
}

void ZVAdoCommand::SetActiveConnection(const ZVAdoConnection& c) {
    auto& impl = Impl();
    if (c.IsNull()) zv::ThrowNullObject(u"Connection");
    if (impl.connection != c.ImplPtr()) impl.statement.reset();
    impl.connection = c.ImplPtr();
}
ZVAdoConnection ZVAdoCommand::GetActiveConnection() const { return ZVAdoConnection(Impl().connection); }
void ZVAdoCommand::SetCommandText(std::u16string text) { Impl().text = std::move(text); }
std::u16string ZVAdoCommand::GetCommandText() const { return Impl().text; }
void ZVAdoCommand::SetCommandType(long type) {
    if (type != adCmdText && type != adCmdTable && type != adCmdStoredProc && type != adCmdUnknown &&
        type != adCmdTableDirect && type != adCmdUnspecified)
        zv::ThrowAdo(adErrInvalidArgument, zv::Format(u"Unknown command type %d.", type));
    Impl().type = type == adCmdUnspecified ? static_cast<long>(adCmdUnknown) : type;
}
long ZVAdoCommand::GetCommandType() const { return Impl().type; }
void ZVAdoCommand::SetPrepared(bool prepared) { Impl().prepared = prepared; }
bool ZVAdoCommand::GetPrepared() const { return Impl().prepared; }
void ZVAdoCommand::SetCommandTimeout(long seconds) {
    if (seconds < 0) zv::ThrowAdo(adErrInvalidArgument, u"The command time-out cannot be negative.");
    Impl().timeout = seconds;
}
long ZVAdoCommand::GetCommandTimeout() const { return Impl().timeout; }
ZVAdoParameters ZVAdoCommand::GetParameters() const {
    Impl();
    return ZVAdoParameters(m_impl);
}
ZVAdoParameter ZVAdoCommand::CreateParameter(std::u16string name, DataTypeEnum type, ParameterDirectionEnum direction,
                                             long size, ZVAdoValue value) const {
    Impl();
    return ZVAdoParameter(std::move(name), type, direction, size, std::move(value));
}

ZVAdoRecordset ZVAdoCommand::Execute(long options) { return Execute(nullptr, options); }

ZVAdoRecordset ZVAdoCommand::Execute(long* recordsAffected, long options) {
    auto& c = Impl();
    bool wantRows = true;
    if (c.connection) c.connection->lastRowCounts.clear();
    zv::ProviderResult result = c.Run(options, wantRows);
    c.connection->lastRowCounts = result.rowCounts;
    if (recordsAffected) *recordsAffected = result.rowsAffected;
    if (!wantRows) return ZVAdoRecordset::Null();
    return ZVAdoRecordset(zv::RecordsetFromResult(c.connection, c.text, zv::CommandTypeOf(options, c.type), std::move(result)));
}

ZVAdoArrayResult ZVAdoCommand::ExecuteArray(const std::vector<std::vector<ZVAdoValue>>& sets) {
    auto& c = Impl();
    if (!c.connection) zv::ThrowAdo(adErrInvalidConnection, u"The command has no active connection.");
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (sets[i].size() != c.parameters.size())
            zv::ThrowAdo(adErrInvalidArgument,
                         zv::Format(u"Parameter set %d holds %d values; the command has %d parameters.",
                                    static_cast<int>(i + 1), static_cast<int>(sets[i].size()),
                                    static_cast<int>(c.parameters.size())));
    const zv::ProviderRequest request = c.Request(zv::CommandTypeOf(adOptionUnspecified, c.type), false);
    c.connection->lastRowCounts.clear();
    ZVAdoArrayResult result = c.PreparedFor(request).ExecuteArray(request.parameters, sets, c.timeout);
    if (result.rowsAffected >= 0) c.connection->lastRowCounts.push_back(result.rowsAffected);
    return result;
}
