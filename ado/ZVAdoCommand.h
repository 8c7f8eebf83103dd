#pragma once

// ZVAdoCommand: a statement with parameters, run on a connection. A counted
// reference: copies share the command.
//
// A command with parameters is prepared on the server the first time it
// runs and executed again with the new values of its parameters on every
// later Execute, as long as its text, its connection and its parameter list
// stay the same (changing any of them prepares anew). SetPrepared(true)
// prepares a command without parameters too.

#include <memory>
#include <string>

#include "ado/ZVAdoConnection.h"
#include "ado/ZVAdoParameters.h"
#include "ado/ZVProvider.h"
#include "frame/ZVExport.h"

class ZVAdoRecordset;
using ZVAdoArrayResult = zv::ProviderArrayResult;

namespace zv {
class AdoCommandImpl;
}

class ZV_EXPORT ZVAdoCommand {
public:
    ZVAdoCommand();
    static ZVAdoCommand Null();
    bool IsNull() const { return !m_impl; }

    void SetActiveConnection(const ZVAdoConnection& c);
    ZVAdoConnection GetActiveConnection() const;
    void SetCommandText(std::u16string text);
    std::u16string GetCommandText() const;
    // adCmdText, adCmdStoredProc (the text is either a whole EXEC statement,
    // sent as it stands, or a procedure name, called with the parameters),
    // adCmdTable (a table name), adCmdUnknown (taken as text).
    void SetCommandType(long type);
    long GetCommandType() const;
    void SetPrepared(bool prepared);
    bool GetPrepared() const;
    void SetCommandTimeout(long seconds);
    long GetCommandTimeout() const;

    ZVAdoParameters GetParameters() const;
    ZVAdoParameter CreateParameter(std::u16string name, DataTypeEnum type, ParameterDirectionEnum direction,
                                   long size, ZVAdoValue value = ZVAdoValue()) const;

    // Runs the command with its parameters. Options: a command type, or
    // adExecuteNoRecords (alone or added to a type) to skip the result; then
    // a null recordset reference comes back. Otherwise a recordset with the
    // first result set (closed when there is none).
    ZVAdoRecordset Execute(long options = adOptionUnspecified);
    ZVAdoRecordset Execute(long* recordsAffected, long options);

    // Array execution: runs the command once for each parameter set in one
    // call (ODBC parameter arrays, column-wise, with FreeTDS and Microsoft's
    // driver alike). sets[i][j] is the value of parameter j (in the order
    // of GetParameters()) in set i; the parameters give the declared types,
    // their own values are not used. The values of one parameter share one
    // kind (32-bit integers widen to 64 bits beside 64-bit ones). A failing
    // set does not stop the others: the result gives each set's status
    // (zv::ParamSetStatus), the rows affected over all sets, the first
    // failure's code (S_OK when none) and the failures' diagnostics. Only
    // failures of the whole call (no connection, a set of the wrong size,
    // a lost connection) are thrown. The command is prepared as by Execute.
    //
    //   ZVAdoArrayResult r = cmd.ExecuteArray({{ZVAdoValue(1), ZVAdoValue(u"a")},
    //                                          {ZVAdoValue(2), ZVAdoValue(u"b")}});
    //   if (r.error != S_OK) ... r.status[i] == zv::ParamSetStatus::kFailed ...
    ZVAdoArrayResult ExecuteArray(const std::vector<std::vector<ZVAdoValue>>& sets);

    bool operator==(const ZVAdoCommand& o) const { return m_impl == o.m_impl; }

    // Layer internals.
    zv::AdoCommandImpl& Impl() const;

private:
    std::shared_ptr<zv::AdoCommandImpl> m_impl;
};
