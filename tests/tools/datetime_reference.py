#!/usr/bin/env python3
"""Reference answers for the date and time tests, from Python's own calendar.

Reads one query per line on stdin and prints one answer per line. Times are file
times: 100 ns units since 1601-01-01 of a naive (local) datetime. The local clock
follows the TZ of the environment.

  fields Y M D h m s   file time of those fields, 0 when they name no real time;
                       Y may be wNN (a two-digit year widened around this year)
                       or cur (no year: this year, or last year when M is later
                       than this month)
  split T              Y M D h m s weekday(0=Sunday) of file time T
  now                  the local clock as a file time
  ole X                file time of automation date X rounded to the second, or 0
"""
import sys
from datetime import datetime, timedelta

EPOCH = datetime(1601, 1, 1)
OLE_EPOCH = datetime(1899, 12, 30)


def to_filetime(dt):
    delta = dt - EPOCH
    return (delta.days * 86400 + delta.seconds) * 10**7 + delta.microseconds * 10


def year_of(word, month, today):
    if word.startswith('w'):
        v = int(word[1:])
        y5 = today.year + 5
        century = y5 // 100 if v < y5 % 100 else y5 // 100 - 1
        return century * 100 + v
    if word == 'cur':
        return today.year - 1 if month > today.month else today.year
    return int(word)


def answer(words, today):
    cmd = words[0]
    if cmd == 'fields':
        month = int(words[2])
        y = year_of(words[1], month, today)
        try:
            dt = datetime(y, month, *map(int, words[3:7]))
        except ValueError:
            return '0'
        return str(to_filetime(dt)) if dt >= EPOCH else '0'
    if cmd == 'split':
        t = int(words[1])
        dt = EPOCH + timedelta(microseconds=t // 10)
        return '%d %d %d %d %d %d %d' % (dt.year, dt.month, dt.day, dt.hour, dt.minute,
                                         dt.second, (dt.weekday() + 1) % 7)
    if cmd == 'now':
        return str(to_filetime(datetime.now()))
    if cmd == 'ole':
        x = float(words[1])
        if not (0 < x <= 2958465):
            return '0'
        us = round(x * 86400 * 10**6)
        secs = (us + 500000) // 10**6
        return str(to_filetime(OLE_EPOCH + timedelta(seconds=secs)))
    raise SystemExit('unknown query: ' + cmd)


def main():
    today = datetime.now()
    for line in sys.stdin:
        words = line.split()
        if words:
            print(answer(words, today), flush=True)


if __name__ == '__main__':
    main()
