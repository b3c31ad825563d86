#!/usr/bin/env python3
"""Writes the traces that hold every byte, for the reports of the code pages.

code_page_bytes.trace: every byte 0x00..0xFF, each between blanks, sixteen
to a statement (the line ends among them break the text into lines, as a
text of several lines), then UTF-8 forms that must not pass (overlong, 5-
and 6-byte forms, surrogates, past U+10FFFF, cut) and characters that must
not reach a terminal as they are (C1 controls, bidirectional formatting).
cp932_pairs.trace: for each lead byte of code page 932, the lead byte before
every byte 0x00..0xFF, each pair between blanks.

Run it again only to change the traces: python3 make_code_page_traces.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
PREFIX = b"(c0de00): "


def tag(value):
    # A name the fingerprint keeps as written: letters, no digits.
    return "".join("ABCDEFGHIJKLMNOP"[int(digit, 16)] for digit in f"{value:02X}").encode()


def trace(texts):
    lines = [b"", b"/*---------------------------------------------------*/",
             b"/*                 QX Virtual Machine  9.0.3         */",
             b"/*---------------------------------------------------*/",
             PREFIX + b"CONNECT TO TRACE ODBC: (0.321 MilliSeconds)"]
    for index, text in enumerate(texts):
        # Times that fall in file order: the report lists the statements so.
        micros = 1000 - index
        lines.append(PREFIX + b"PREPARE:")
        lines.append(PREFIX + b"SELECT " + text + b" FROM T" + f" ({micros // 1000}.{micros % 1000:03} MilliSeconds)".encode())
    lines.append(PREFIX + b"SHUTDOWN DATABASE INTERFACE: (0.010 MilliSeconds)")
    return b"\r\n".join(lines)


UTF8_FORMS = [
    # Overlong forms of "/" and of U+0000, U+07FF, U+FFFF.
    b"\xC0\xAF", b"\xE0\x80\xAF", b"\xF0\x80\x80\xAF", b"\xC1\xBF", b"\xE0\x9F\xBF", b"\xF0\x8F\xBF\xBF",
    # Surrogates, alone and paired.
    b"\xED\xA0\x80", b"\xED\xBF\xBF", b"\xED\xA0\xBD\xED\xB8\x80",
    # Past U+10FFFF, and the 5- and 6-byte forms.
    b"\xF4\x90\x80\x80", b"\xF7\xBF\xBF\xBF", b"\xF8\x88\x80\x80\x80", b"\xFC\x84\x80\x80\x80\x80",
    # Cut sequences, lone continuation bytes.
    b"\xC3", b"\xE2\x82", b"\xF0\x9F\x98", b"\x80\xBF",
    # The edges of what is valid: U+0080, U+07FF, U+D7FF, U+E000, U+FFFD, U+FFFF, U+10000, U+10FFFF.
    b"\xC2\x80", b"\xDF\xBF", b"\xED\x9F\xBF", b"\xEE\x80\x80", b"\xEF\xBF\xBD", b"\xEF\xBF\xBF",
    b"\xF0\x90\x80\x80", b"\xF4\x8F\xBF\xBF",
    # C1 controls (U+009B is a whole CSI), bidirectional formatting, line and paragraph separators.
    b"\xC2\x9B" b"2J", b"\xC2\x9D" b"0;title\xC2\x9C", b"\xE2\x80\xAE", b"\xE2\x81\xA6", b"\xE2\x81\xA9", b"\xE2\x80\x8F",
    b"\xD8\x9C", b"\xE2\x80\xA8", b"\xE2\x80\xA9",
]


def main():
    singles = [tag(high) + b" " + b" ".join(bytes([high * 16 + low]) for low in range(16)) for high in range(16)]
    utf8 = [b"UTF " + b" ".join(UTF8_FORMS)]
    with open(os.path.join(HERE, "code_page_bytes.trace"), "wb") as out:
        out.write(trace(singles + utf8))
    leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
    pairs = [b"LEAD" + tag(lead) + b" " + b" ".join(bytes([lead, trail]) for trail in range(256)) for lead in leads]
    with open(os.path.join(HERE, "cp932_pairs.trace"), "wb") as out:
        out.write(trace(pairs))


if __name__ == "__main__":
    main()
