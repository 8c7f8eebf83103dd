#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/CZVDateTime.h"
#include "frame/ZVExport.h"

class CZVSerializer;

// Generic data type of a value.
enum DataTypes {
    dtNone = -1,
    dtBinary = 1,
    dtString = 2,
    dtNumber = 3,
    dtBoolean = 4,
    dtDateTime = 5,
};

// Character set of a value's text.
enum CharSets {
    csUTF8 = 1,
    csANSI = 2,
    csISO8859_2 = 3,
    csISO8859_9 = 4,
    csISO8859_13 = 5,
    csARMSCII8 = 6,
    csASCII = 7,
    csWin1250 = 8,
    csWin1251 = 9,
    csWin1256 = 10,
    csWin1257 = 11,
    csCP850 = 12,
    csCP852 = 13,
    csCP866 = 14,
    csDECMCS = 15,
    csGEOSTD8 = 16,
    csISO8859_7 = 17,
    csISO8859_8 = 18,
    csHPRoman8 = 19,
    csKamenicky = 20,
    csKOI8R = 21,
    csKOI8Alt = 22,
    csMacCE = 23,
    csMacRoman = 24,
    csSWE7 = 25,
    csTIS620 = 26,
    csUTF16 = 1000,
};

// The value of every cell, default and filter: text or raw bytes with a
// character set and a generic data type; numbers and dates are kept as text.
class ZV_EXPORT CZVVariant {
public:
    CZVVariant();
    CZVVariant(const CZVVariant& other);
    CZVVariant(const unsigned char* bytes, int length, int type);
    CZVVariant(const char* text, int charset, int type);
    CZVVariant(const char16_t* text, int type);
    CZVVariant(const std::u16string& text, int type);
    CZVVariant(unsigned char value, int type);
    CZVVariant(short value, int type);
    CZVVariant(int value, int type);
    CZVVariant(long value, int type);
    CZVVariant(long long value, int type);
    CZVVariant(float value, int type);
    CZVVariant(double value, int type);
    CZVVariant(const CZVDateTime& value, int type);
    ~CZVVariant();

    CZVVariant& operator=(const CZVVariant& other);

    void SetBinary(const unsigned char* bytes, int length, int type);
    // Zero-terminated 8-bit text in the given charset (for charset 1000:
    // UTF-16 code units up to a zero unit).
    void SetString(const char* text, int charset, int type);
    void SetString(const char16_t* text, int type);
    void SetString(const std::u16string& text, int type);
    // Text of a known byte length (need not be zero-terminated; for charset
    // 1000 the length counts bytes of UTF-16 code units). Null text makes
    // the value NULL.
    void SetText(const char* text, int length, int charset, int type);
    void SetByte(unsigned char value, int type);
    void SetShort(short value, int type);
    void SetInt(int value, int type);
    void SetLong(long value, int type);
    void SetInt64(long long value, int type);
    void SetFloat(float value, int type);
    void SetDouble(double value, int type);
    void SetDateTime(const CZVDateTime& value, int type);
    // A currency amount given as its value times 10,000 (the scaled integer
    // of a money type), written exactly with six decimals ("12.345600").
    void SetCurrency(long long scaled, int type);
    void SetType(int type);

    int IsNull() const;
    int GetType() const;
    int GetLength() const;
    int GetCharSet() const;
    const unsigned char* GetData() const;
    const unsigned char* GetBinary(int& length) const;

    // The text as UTF-16; null for a NULL value. Valid until the value is
    // changed, destroyed or asked for its text in another charset.
    const char16_t* GetString();
    // The text in the given charset, zero-terminated; null for NULL.
    const char* GetText(int charset);
    // The text as a UTF-16 string; empty for a NULL value.
    std::u16string GetStringValue();

    // The leading number of the text: optional blanks and sign, then digits
    // (GetFloat and GetDouble: with a fraction and an exponent, or the words
    // "nan" and "inf" that SetDouble writes for non-finite numbers); 0 when
    // the text does not start so, as for "0x10" and "infinity". GetDouble
    // first turns every "," of the stored text into ".".
    unsigned char GetByte() const;
    short GetShort() const;
    int GetInt() const;
    long GetLong() const;
    long long GetInt64() const;
    float GetFloat() const;
    double GetDouble();
    CZVDateTime GetDateTime();

    bool operator==(const CZVVariant& other) const;
    bool operator!=(const CZVVariant& other) const;
    int IsEqual(const CZVVariant& other) const;

    void Serialize(CZVSerializer* store);
    void UnSerialize(CZVSerializer* store);

    // Extra bytes travelling with the value (copied by assignment, compared
    // by equality); no operation of the library fills them itself.
    void SetAux(const unsigned char* bytes, int length);
    const unsigned char* GetAux(int& length) const;

    // The ANSI code page of charset 2, in every conversion to and from it:
    // a Windows code page number, 1252 unless set here or by the
    // environment variable ZV_ANSI_CODEPAGE (see docs/CHARSETS.md).
    // SetAnsiCodePage returns 0 for a code page it has no table for.
    static int SetAnsiCodePage(int codePage);
    static int GetAnsiCodePage();

private:
    void Release();
    void ReleaseCache() const;
    void SetAscii(const std::string& text, int type);
    void SetBytes(const void* bytes, std::size_t length, int charset, int type);
    const char* TextIn(int charset) const;
    int TextLengthIn(int charset) const;
    std::string NarrowText() const;
    double ReadDouble() const;
    bool NumericTextSkipped() const;
    bool SameContent(const CZVVariant& other) const;

    unsigned char* m_pData = nullptr;
    int m_nCapacity = 0;  // bytes allocated for m_pData
    int m_nLength = 0;
    int m_nCharSet = csANSI;
    mutable unsigned char* m_pCache = nullptr;
    mutable int m_nCacheCharSet = csANSI;
    mutable int m_nCacheLength = 0;
    int m_nType = dtNone;
    unsigned char* m_pAux = nullptr;
    int m_nAuxLength = 0;
};
