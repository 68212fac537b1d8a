#!/usr/bin/env python3
"""Reference data for the encoder tests, made with Python's own codecs.

Writes tab-separated tables (bytes as hex) into the folder given as the only
argument. The data is pseudo-random with a fixed seed, so every run is the same.
"""
import base64
import binascii
import email.header
import os
import quopri
import random
import sys
import unicodedata

rnd = random.Random(1106)
out_dir = sys.argv[1]
os.makedirs(out_dir, exist_ok=True)


def hx(b):
    return b.hex() if b else "-"


def write(name, rows):
    with open(os.path.join(out_dir, name), "w", encoding="ascii") as f:
        for row in rows:
            f.write("\t".join(row) + "\n")


def rand_bytes(n):
    return bytes(rnd.randrange(256) for _ in range(n))


# Base64: every length up to 100 and some longer, plain and with MIME line breaks.
rows = []
for n in list(range(0, 101)) + [rnd.randrange(100, 5000) for _ in range(30)]:
    data = rand_bytes(n)
    mime = base64.encodebytes(data).replace(b"\n", b"\r\n")
    rows.append([hx(data), base64.b64encode(data).decode() or "-", hx(mime)])
write("base64.tsv", rows)

# Quoted-printable: binary and text-like data, encoded with line ends as CR LF,
# the expected bytes from binascii's decoder of that very text.
rows = []
for n in range(60):
    if n % 2:
        data = rand_bytes(rnd.randrange(0, 400))
    else:
        data = bytes(rnd.choice(b"abc xyz=\t.\n\x00\xff") for _ in range(rnd.randrange(0, 400)))
    # quopri leaves a bare CR of the data as it is, which no mail line can hold:
    # the data has none, its line ends become CR LF.
    data = data.replace(b"\r", b"")
    enc = quopri.encodestring(data, quotetabs=bool(n % 3)).replace(b"\n", b"\r\n")
    rows.append([hx(data), hx(enc), hx(binascii.a2b_qp(enc))])
write("qp.tsv", rows)

# Uuencoded lines of every count from 0 to 45.
rows = []
for n in range(0, 46):
    for _ in range(3):
        data = rand_bytes(n)
        line = binascii.b2a_uu(data, backtick=True).rstrip(b"\n")
        rows.append([hx(data), line.decode()])
write("uu_lines.tsv", rows)

# A whole file, uuencoded and xxencoded (the xx alphabet put in place of the uu
# characters value for value), lines ended by CR LF, closed by "`"/"+" and "end".
UU = "`" + "".join(chr(0x21 + v) for v in range(63))
XX = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
payload = rand_bytes(10000) + b"\x00" * 50 + rand_bytes(7)
with open(os.path.join(out_dir, "payload.bin"), "wb") as f:
    f.write(payload)
uu_lines = [binascii.b2a_uu(payload[i:i + 45], backtick=True).rstrip(b"\n").decode()
            for i in range(0, len(payload), 45)]
with open(os.path.join(out_dir, "payload.uu"), "wb") as f:
    f.write(("\r\n".join(uu_lines + ["`", "end"])).encode())
xx_lines = ["".join(XX[UU.index(c)] for c in line) for line in uu_lines]
with open(os.path.join(out_dir, "payload.xx"), "wb") as f:
    f.write(("\r\n".join(xx_lines + ["+", "end"])).encode())

# Every character of JIS X 0208 as the iso2022_jp codec knows it, with its
# Shift-JIS bytes from the shift_jis codec.
rows = []
for r in range(0x21, 0x7F):
    for c in range(0x21, 0x7F):
        jis = b"\x1b$B" + bytes([r, c]) + b"\x1b(B"
        try:
            u = jis.decode("iso2022_jp")
        except UnicodeDecodeError:
            continue
        rows.append([hx(u.encode("shift_jis")), hx(jis)])
write("jis0208.tsv", rows)

# Half-width katakana: the full-width character by compatibility mapping; the two
# sound marks map to combining marks there, whose spacing forms are meant.
SPACING = {"\u3099": "\u309b", "\u309a": "\u309c"}
rows = []
for b in range(0xA1, 0xE0):
    wide = unicodedata.normalize("NFKC", bytes([b]).decode("cp932"))
    wide = SPACING.get(wide, wide)
    rows.append([hx(bytes([b])), hx(wide.encode("iso2022_jp"))])
write("kana.tsv", rows)

# Encoded words as the email package writes them, and the text it reads back.
SAMPLES = ["日本語", "巡回の結果", "お知らせ：会議室の変更について", "テスト", "丸",
           "漢字かなカナ混じり文ＡＢＣ１２３", "「引用」・、。", "再送"]
rows = []
for u in SAMPLES:
    word = email.header.Header(u, "iso-2022-jp").encode()
    for head, tail in (("", ""), ("Re: ", ""), ("[info] ", " (2)"), ("a", "b")):
        sep_h = " " if head and not head.endswith(" ") else ""
        text = head + sep_h + word + (" " + tail.strip() if tail else "")
        expect = str(email.header.make_header(email.header.decode_header(text)))
        rows.append([hx(text.encode("ascii")), hx(expect.encode("shift_jis"))])
write("mime_decode.tsv", rows)

# The encoded form of a header text whose runs fit one word each: ASCII as it is,
# each non-ASCII run as base64 of its iso2022_jp bytes.
rows = []
for u in SAMPLES:
    for text in (u, "Subject " + u, u + " <taro@example.com>", "x" + u + "y" + u):
        parts = []
        run = ""
        for ch in text + "\0":
            if ord(ch) >= 0x80:
                run += ch
                continue
            if run:
                parts.append("=?ISO-2022-JP?B?" + base64.b64encode(run.encode("iso2022_jp")).decode() + "?=")
                run = ""
            if ch != "\0":
                parts.append(ch)
        rows.append([hx(text.encode("shift_jis")), hx("".join(parts).encode("ascii"))])
write("mime_encode.tsv", rows)
