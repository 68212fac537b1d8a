#!/usr/bin/env python3
"""Writes tests/store/data/item-older-n19-send-status.bin: one item record of the
older layout (19 words after the date, a send-status entry with its second date),
made here rather than by the code under test."""
import struct
import sys
from pathlib import Path


def word(v):
    return struct.pack('<i', v)


def text(b):
    return bytes([len(b)]) + b


def old_date(days):
    return struct.pack('<i', 0) + struct.pack('<d', days)


def main():
    out = word(19) + word(0) + word(0)          # word count, no packed ID
    out += old_date(36526.5)                    # 1 January 2000, noon
    out += b''.join(word(v) for v in [
        0, -1, 3, -1, 42, 1000, 0, -27,         # parent to kind
        -1, 0x4, 0, 0, 0,                       # reserve, flags, ref, value, template
        41, 6, 700, 0, -1, 250])                # ref2, patrol, uid, extra, extra2, length
    strings = [b'FCODE', 'テスト送信'.encode('cp932'), b'handle', b'text line',
               b'a.txt\nb.txt', b'PARTNER1']
    out += word(len(strings)) + b''.join(text(s) for s in strings)
    out += word(0)                              # the word no reader uses
    out += old_date(46382.448263888889)         # 26 December 2026, 10:45:30
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        Path(__file__).resolve().parent.parent / 'store/data/item-older-n19-send-status.bin'
    target.write_bytes(out)


if __name__ == '__main__':
    main()
