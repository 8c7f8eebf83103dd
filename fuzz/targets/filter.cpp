// Fuzz harness of the recordset filter: any text is parsed or refused with
// the layer's invalid-argument error, and a parsed filter evaluates over
// rows of every column kind the same as its parenthesised and doubled forms.
#include "FuzzTarget.h"

#include "ado/ZVAdoFilter.h"
#include "ado/ZVAdoImpl.h"

using zv::fuzz::Show;

namespace {

zv::ProviderColumn Column(const char16_t* name, DataTypeEnum type) {
    zv::ProviderColumn c;
    c.name = name;
    c.type = type;
    return c;
}

const std::vector<zv::ProviderColumn>& Columns() {
    static const std::vector<zv::ProviderColumn> columns{
        Column(u"id", adInteger),    Column(u"name", adVarWChar), Column(u"price", adDecimal),
        Column(u"born", adDBTimeStamp), Column(u"ok", adBoolean),    Column(u"data", adVarBinary),
        Column(u"ratio", adDouble),  Column(u"Big Name", adBigInt)};
    return columns;
}

const std::vector<zv::ProviderRow>& Rows() {
    static const std::vector<zv::ProviderRow> rows{
        {ZVAdoValue(1), ZVAdoValue(u"Anna"), ZVAdoValue(u"12.50"), ZVAdoValue::FromDate(36526.0),
         ZVAdoValue::FromBool(true), ZVAdoValue::FromBytes({1, 2, 3}), ZVAdoValue(0.5), ZVAdoValue(1LL << 40)},
        {ZVAdoValue(-7), ZVAdoValue(u"O'Neil *%"), ZVAdoValue(u"-0.001"), ZVAdoValue::FromDate(-693593.5),
         ZVAdoValue::FromBool(false), ZVAdoValue::FromBytes({}), ZVAdoValue(-1e300), ZVAdoValue(0LL)},
        {ZVAdoValue::Null(), ZVAdoValue::Null(), ZVAdoValue::Null(), ZVAdoValue::Null(), ZVAdoValue::Null(),
         ZVAdoValue::Null(), ZVAdoValue::Null(), ZVAdoValue::Null()},
        {ZVAdoValue(2147483647), ZVAdoValue(u""), ZVAdoValue(u"not a number"), ZVAdoValue::FromDate(2958465.5),
         ZVAdoValue::FromBool(true), ZVAdoValue::FromBytes({0}), ZVAdoValue(0.0), ZVAdoValue(-1LL)},
    };
    return rows;
}

// The filter parsed, or null when it is refused (only ever with the
// invalid-argument error).
std::shared_ptr<zv::AdoFilter> Parse(const std::u16string& text) {
    try {
        return zv::AdoFilter::Parse(text, Columns());
    } catch (const CZVComError& e) {
        ZV_FUZZ_CHECK(e.Error() == zv::AdoErrorCode(adErrInvalidArgument), Show(text) + ": " + Show(e.Description()));
        return nullptr;
    }
}

}  // namespace

ZV_FUZZ_TARGET(filter) {
    zv::fuzz::Input in(data, size);
    const std::u16string text = in.RestLatin1();
    const auto filter = Parse(text);
    if (!filter) return 0;
    const auto wrapped = Parse(u"(" + text + u")");
    const auto doubled = Parse(u"(" + text + u") AND (" + text + u") OR (" + text + u")");
    for (const auto& row : Rows()) {
        const bool m = filter->Matches(row);
        // One level more may pass the nesting limit; otherwise the same rows.
        if (wrapped) ZV_FUZZ_CHECK(wrapped->Matches(row) == m, Show(text));
        if (doubled) ZV_FUZZ_CHECK(doubled->Matches(row) == m, Show(text));
    }
    return 0;
}
