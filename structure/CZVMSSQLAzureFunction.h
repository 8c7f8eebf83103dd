#pragma once

#include <string>

#include "frame/ZVExport.h"
#include "structure/CZVFunction.h"

// A placeholder user function: no parameters, returns NULL as INT. Write
// replaces the function of that name in the settings' schema.
class ZV_EXPORT CZVMSSQLAzureFunction : public CZVFunction {
public:
    CZVMSSQLAzureFunction();
    CZVMSSQLAzureFunction(const CZVMSSQLAzureFunction& other);
    CZVMSSQLAzureFunction& operator=(const CZVMSSQLAzureFunction& other);
    ~CZVMSSQLAzureFunction() override;

    // Drops [schema].[name] when it is a function, then creates it. Throws
    // when there is no connection or the name is empty.
    void Write() override;
    void SetDBConnection(CZVDatabaseConnection* connection) override;

    // The two statements Write sends, in order.
    static std::u16string DropSQL(const std::u16string& schema, const std::u16string& name);
    static std::u16string CreateSQL(const std::u16string& schema, const std::u16string& name);

protected:
    CZVDatabaseConnection* m_pConnection = nullptr;
};
