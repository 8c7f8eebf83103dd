#!/usr/bin/env python3
"""Generate frame/ZVCharsetTables.cpp: the byte-to-code-point tables of the
single-byte character sets.

Most tables come from the system's iconv (glibc); the script then applies the
deviations this library defines for its sets. Sets that iconv lacks (GEOSTD8,
Kamenicky, SWE7) are written from their published tables below.

Run from the project root:  python3 tools/gen_charset_tables.py
"""
import subprocess
import sys

OUT = "frame/ZVCharsetTables.cpp"


def from_iconv(name):
    """Byte-to-code-point table of an iconv charset; 0 where a byte has no character."""
    table = []
    for b in range(256):
        if b == 0:
            table.append(0)
            continue
        r = subprocess.run(["iconv", "-f", name, "-t", "UTF-32LE"], input=bytes([b]),
                           capture_output=True)
        if r.returncode != 0 or len(r.stdout) != 4:
            table.append(0)
        else:
            table.append(int.from_bytes(r.stdout, "little"))
    return table


def latin1():
    return list(range(256))


def ascii_table():
    return [b if b < 127 else 0 for b in range(256)]


def none_at(table, *positions):
    for p in positions:
        table[p] = 0
    return table


def setting(table, mapping):
    for k, v in mapping.items():
        table[k] = v
    return table


def armscii8():
    t = from_iconv("ARMSCII-8")
    return setting(t, {161: 0x2741, 162: 0x00A7, 173: 0x055F, 254: 0x2019, 255: 0x0027})


def win1251():
    return none_at(from_iconv("WINDOWS-1251"), 136)


def win1256():
    return none_at(from_iconv("WINDOWS-1256"), 138, 143, 152, 154, 159, 170, 192, 255)


def cp866():
    return setting(from_iconv("CP866"), {252: 0x207F, 253: 0x00B2})


def dec_mcs():
    t = latin1()
    setting(t, {168: 0x00A4, 215: 0x0152, 221: 0x0178, 247: 0x0153, 253: 0x00FF})
    return none_at(t, 164, 166, 172, 173, 174, 175, 180, 184, 190, 208, 222, 240, 254, 255)


def geostd8():
    cp1252 = from_iconv("WINDOWS-1252")
    t = [b if b < 128 else 0 for b in range(256)]
    for b in (128, 130, 132, 133, 134, 135, 137, 139, 145, 146, 147, 148, 149, 150, 151, 155):
        t[b] = cp1252[b]
    for b in range(160, 192):
        t[b] = b
    for i, b in enumerate(range(192, 230)):
        t[b] = 0x10D0 + i          # Georgian letters an .. hoe
    t[253] = 0x2116
    return t


def iso8859_7_1987():
    t = from_iconv("ISO-8859-7")
    setting(t, {161: 0x02BD, 162: 0x02BC})
    return none_at(t, 164, 165, 170)


def iso8859_8():
    t = from_iconv("ISO-8859-8")
    t[175] = 0x203E
    return none_at(t, 253, 254)


# Kamenicky (KEYBCS2): Czech and Slovak letters at 128 to 175, code page 437
# from 176 on.
KAMENICKY_HIGH = [
    0x010C, 0x00FC, 0x00E9, 0x010F, 0x00E4, 0x010E, 0x0164, 0x010D,
    0x011B, 0x011A, 0x0139, 0x00CD, 0x013E, 0x013A, 0x00C4, 0x00C1,
    0x00C9, 0x017E, 0x017D, 0x00F4, 0x00F6, 0x00D3, 0x016F, 0x00DA,
    0x00FD, 0x00D6, 0x00DC, 0x0160, 0x013D, 0x00DD, 0x0158, 0x0165,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x016E, 0x00D4,
    0x0161, 0x0159, 0x0155, 0x0154, 0x00BC, 0x00A7, 0x00AB, 0x00BB,
]


def kamenicky():
    cp437 = from_iconv("CP437")
    t = list(cp437)
    for i, cp in enumerate(KAMENICKY_HIGH):
        t[128 + i] = cp
    return t


def swe7():
    t = ascii_table()
    return setting(t, {64: 0xC9, 91: 0xC4, 92: 0xD6, 93: 0xC5, 94: 0xDC,
                       96: 0xE9, 123: 0xE4, 124: 0xF6, 125: 0xE5, 126: 0xFC})


def mac_roman():
    # Apple's published table maps the Apple logo to U+F8FF and 198 to
    # INCREMENT U+2206 (glibc still has the older GREEK CAPITAL DELTA).
    return setting(from_iconv("MACINTOSH"), {198: 0x2206, 240: 0xF8FF})


def win1252():
    # Windows maps the five unassigned bytes to the C1 controls of the same
    # value; the ANSI code page conversion does the same.
    return setting(from_iconv("WINDOWS-1252"), {b: b for b in (129, 141, 143, 144, 157)})


def win1251_ansi():
    # The code page itself, with the euro sign at 136; the byte it leaves
    # unassigned maps to the control character of the same value.
    return setting(from_iconv("WINDOWS-1251"), {152: 152})


def tis620():
    t = from_iconv("TIS-620")
    return none_at(t, *range(127, 161))


# (table index, name, builder). Index 0 is ISO-8859-1 (charset 2 and every
# unknown charset), 1 to 24 are charsets 3 to 26, 25 is Windows-1252 (the
# default ANSI code page). 26 to 30 are the code pages whose charset tables
# above leave out characters, as the ANSI conversion of charset 2 needs them.
TABLES = [
    ("ISO-8859-1", latin1),
    ("ISO-8859-2", lambda: from_iconv("ISO-8859-2")),
    ("ISO-8859-9", lambda: from_iconv("ISO-8859-9")),
    ("ISO-8859-13", lambda: from_iconv("ISO-8859-13")),
    ("ARMSCII-8", armscii8),
    ("US-ASCII", ascii_table),
    ("Windows-1250", lambda: from_iconv("WINDOWS-1250")),
    ("Windows-1251", win1251),
    ("Windows-1256", win1256),
    ("Windows-1257", lambda: from_iconv("WINDOWS-1257")),
    ("CP850", lambda: from_iconv("CP850")),
    ("CP852", lambda: from_iconv("CP852")),
    ("CP866", cp866),
    ("DEC-MCS", dec_mcs),
    ("GEOSTD8", geostd8),
    ("ISO-8859-7 (1987)", iso8859_7_1987),
    ("ISO-8859-8", iso8859_8),
    ("HP-Roman8", lambda: from_iconv("HP-ROMAN8")),
    ("Kamenicky", kamenicky),
    ("KOI8-R", lambda: from_iconv("KOI8-R")),
    ("KOI8-R (as KOI8 alternative)", lambda: from_iconv("KOI8-R")),
    ("Mac Central European", lambda: from_iconv("MAC-CENTRALEUROPE")),
    ("Mac Roman", mac_roman),
    ("SWE7", swe7),
    ("TIS-620", tis620),
    ("Windows-1252", win1252),
    ("Windows-1251 (code page)", win1251_ansi),
    ("Windows-1256 (code page)", lambda: from_iconv("WINDOWS-1256")),
    ("CP866 (code page)", lambda: from_iconv("CP866")),
    ("ISO-8859-7 (code page 28597)", lambda: from_iconv("ISO-8859-7")),
    ("ISO-8859-8 (code page 28598)", lambda: from_iconv("ISO-8859-8")),
]


def main():
    lines = [
        "// Generated by tools/gen_charset_tables.py; do not edit by hand.",
        "// Byte-to-code-point tables of the single-byte character sets",
        "// (0: the byte has no character).",
        "",
        '#include "frame/ZVCharsets.h"',
        "",
        "namespace zv {",
        "",
        "const char16_t kSingleByteTables[kSingleByteTableCount][256] = {",
    ]
    for name, build in TABLES:
        t = build()
        assert len(t) == 256 and t[0] == 0
        assert all(cp <= 0xFFFF for cp in t), name
        lines.append(f"    // {name}")
        lines.append("    {")
        for row in range(0, 256, 8):
            lines.append("        " + " ".join(f"0x{cp:04X}," for cp in t[row:row + 8]))
        lines.append("    },")
    lines += ["};", "", "}  // namespace zv", ""]
    with open(OUT, "w") as f:
        f.write("\n".join(lines))
    print(f"wrote {OUT} ({len(TABLES)} tables)", file=sys.stderr)


if __name__ == "__main__":
    main()
