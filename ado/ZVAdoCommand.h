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
#include "frame/ZVExport.h"

class ZVAdoRecordset;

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

    bool operator==(const ZVAdoCommand& o) const { return m_impl == o.m_impl; }

    // Layer internals.
    zv::AdoCommandImpl& Impl() const;

private:
    std::shared_ptr<zv::AdoCommandImpl> m_impl;
};
