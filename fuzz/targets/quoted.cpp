// Fuzz harness of the quoted-token reader and the quoting helpers: what one
// writes, the other reads back whole, and a read never runs past its token.
#include "FuzzTarget.h"

#include "frame/ZVSqlQuote.h"

using zv::fuzz::Show;

ZV_FUZZ_TARGET(quoted) {
    zv::fuzz::Input in(data, size);
    const unsigned form = in.Pick(3);
    const std::u16string content = in.PieceLatin1();
    const std::u16string text = in.RestLatin1();
    const char16_t close = form == 0 ? u']' : form == 1 ? u'\'' : u'"';
    const std::u16string written = form == 0   ? zv::BracketName(content)
                                   : form == 1 ? zv::TextLiteral(content, false)
                                               : zv::QuotedName(content);

    // Written then read: the content comes back and the reader stops right
    // after the closing character, so text that follows stays outside.
    std::size_t i = 1;
    std::u16string back;
    const std::u16string followed = written + u" AND 1=1";
    ZV_FUZZ_CHECK(zv::ReadQuoted(followed, i, close, back), Show(followed));
    ZV_FUZZ_CHECK(back == content, Show(content) + " came back as " + Show(back));
    ZV_FUZZ_CHECK(i == written.size(), Show(followed));

    // Any text: a token read from it, quoted again, is exactly the text it
    // was read from.
    std::size_t j = 0;
    std::u16string token;
    if (zv::ReadQuoted(text, j, close, token)) {
        ZV_FUZZ_CHECK(j >= 1 && j <= text.size() && text[j - 1] == close, Show(text));
        const std::u16string again = form == 0   ? zv::EscapeBracketName(token)
                                     : form == 1 ? zv::EscapeLiteral(token)
                                                 : zv::EscapeQuotedName(token);
        ZV_FUZZ_CHECK(again + close == text.substr(0, j), Show(text));
    } else {
        ZV_FUZZ_CHECK(j == text.size(), Show(text));
    }
    return 0;
}
