#pragma once

// A view's definition as the server keeps it ("CREATE VIEW [s].[v] AS
// (SELECT ...)") and the SELECT text the library hands out for it.

#include <string>
#include <string_view>

#include "frame/ZVExport.h"

class CZVDatabaseConnection;

namespace zv {

// The schema of a connection's settings, where its views and functions are
// listed, created and dropped; "dbo" when the settings name none (or there
// is no connection), so that no statement names an empty schema.
ZV_EXPORT std::u16string SettingsSchema(CZVDatabaseConnection* connection);

// One row with the name and the whole definition of the view
// [schema].[view] (columns "name", "definition"); no row when there is no
// such view. sys.sql_modules keeps
// the text whole, where INFORMATION_SCHEMA.VIEWS cuts it at 4000 characters.
ZV_EXPORT std::u16string ViewDefinitionSQL(std::u16string_view schema, std::u16string_view view);

// The SELECT text of a definition: the CREATE [OR ALTER] VIEW header (name,
// column list, WITH options, AS) and one pair of parentheses around the whole
// rest are removed, and so are "--" comments, which would swallow the lines
// after them once the lines are joined. String literals, quoted names and
// block comments are left as they are. A text without the header is only
// trimmed.
ZV_EXPORT std::u16string ViewSelectText(std::u16string_view definition);

}  // namespace zv
