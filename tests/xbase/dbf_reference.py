#!/usr/bin/python3
"""Compares the engine's reading of a table (xbtool dump --deleted --jsonl) with independent readers.

usage: dbf_reference.py [--readers dbfread,dbf] TABLE.DBF ENGINE.jsonl [TABLE.DBF ENGINE.jsonl ...]

Prints one line per difference and exits 1 when there is any. Both readers by default.
"""
import base64
import datetime
import decimal
import json
import re
import struct
import sys

CODEPAGES = {0x01: 'cp437', 0x02: 'cp850', 0x03: 'cp1252', 0x57: 'cp1252', 0x64: 'cp852', 0x65: 'cp866',
             0x66: 'cp865', 0xC8: 'cp1250', 0xC9: 'cp1251', 0xCA: 'cp1254', 0xCB: 'cp1253'}


def encoding_of(path):
    with open(path, 'rb') as f:
        head = f.read(32)
    return CODEPAGES.get(head[29], 'cp1252')


def leading_number(raw):
    m = re.match(rb'\s*([-+]?\d*\.?\d*)', raw)
    text = m.group(1) if m else b''
    try:
        return float(text)
    except ValueError:
        return None


UNREADABLE = object()


class Invalid:
    def __init__(self, raw):
        self.raw = raw


def same(engine, ref, ftype):
    """True when the engine's JSON value and a reader's Python value agree."""
    if ref is UNREADABLE:
        return True
    if isinstance(ref, Invalid):
        return engine == leading_number(ref.raw)
    if ref is None:
        # Readers give None for empty memos and blank fields.
        return engine is None or (ftype in 'MGPBW' and engine == '')
    if isinstance(ref, bool):
        return engine is ref
    if isinstance(ref, bytes):
        return isinstance(engine, str) and base64.b64decode(engine) == bytes(ref)
    if isinstance(ref, (int, float, decimal.Decimal)):
        if not isinstance(engine, (int, float)) or isinstance(engine, bool):
            return False
        return abs(float(ref) - engine) <= 1e-9 * max(1.0, abs(float(ref)))
    if isinstance(ref, datetime.datetime):
        if not isinstance(engine, str):
            return False
        got = datetime.datetime.fromisoformat(engine)
        return abs((got - ref.replace(tzinfo=None)).total_seconds()) < 0.002
    if isinstance(ref, datetime.date):
        return engine == ref.isoformat()
    if isinstance(ref, str):
        if not isinstance(engine, str):
            return False
        if ftype in 'MGPW':
            return engine == ref
        return engine.rstrip(' \0') == ref.rstrip(' \0')
    return False


def read_dbfread(path):
    import dbfread
    from dbfread.field_parser import FieldParser

    class Lenient(FieldParser):
        def parseN(self, field, data):
            try:
                return FieldParser.parseN(self, field, data)
            except ValueError:
                return Invalid(data)

    table = dbfread.DBF(path, encoding=encoding_of(path), char_decode_errors='strict', parserclass=Lenient,
                        ignore_missing_memofile=False, load=True)
    types = {f.name.upper(): f.type for f in table.fields}
    live = [{k.upper(): v for k, v in r.items()} for r in table.records]
    dead = [{k.upper(): v for k, v in r.items()} for r in table.deleted]
    return types, live, dead


def read_dbf(path):
    import dbf
    table = dbf.Table(path, codepage=encoding_of(path))
    table.open(dbf.READ_ONLY)
    try:
        types = {}
        for name in table.field_names:
            info = table.field_info(name)
            types[name.upper()] = chr(info.field_type) if isinstance(info.field_type, int) else str(info.field_type)[0]
        live, dead = [], []
        for rec in table:
            row = {}
            for name in table.field_names:
                try:
                    v = rec[name]
                except ValueError:
                    v = UNREADABLE  # a malformed value this reader refuses (dbfread's path checks it)
                if v is not None and type(v).__module__.startswith('dbf'):
                    v = convert_dbf_value(v)
                row[name.upper()] = v
            (dead if dbf.is_deleted(rec) else live).append(row)
        return types, live, dead
    finally:
        table.close()


def convert_dbf_value(v):
    import dbf
    if isinstance(v, (dbf.Date,)):
        return v._date if v else None
    if isinstance(v, (dbf.DateTime,)):
        return v._datetime if v else None
    if isinstance(v, dbf.Logical) or type(v).__name__ in ('Logical',):
        return None if v is dbf.Unknown else bool(v)
    return v


def compare(path, engine_rows, reader):
    problems = []
    try:
        types, live, dead = (read_dbfread if reader == 'dbfread' else read_dbf)(path)
    except Exception as e:  # the reader could not read the file at all
        return ['%s: cannot read %s: %r' % (reader, path, e)]
    e_live = [r for r in engine_rows if not r['_deleted']]
    e_dead = [r for r in engine_rows if r['_deleted']]
    for label, mine, theirs in (('record', e_live, live), ('deleted record', e_dead, dead)):
        if len(mine) != len(theirs):
            problems.append('%s: %d %ss, engine %d' % (reader, len(theirs), label, len(mine)))
            continue
        for e, r in zip(mine, theirs):
            for name, value in r.items():
                if name not in e:
                    if name.startswith('_NULLFLAGS'):
                        continue
                    problems.append('%s: recno %s: field %s missing in engine output' % (reader, e['_recno'], name))
                elif not same(e[name], value, types.get(name, 'C')):
                    problems.append('%s: recno %s field %s: engine %r, reader %r' % (
                        reader, e['_recno'], name, e[name], value.raw if isinstance(value, Invalid) else value))
    return problems


def main():
    args = sys.argv[1:]
    readers = ['dbfread', 'dbf']
    if len(args) >= 2 and args[0] == '--readers':
        readers = args[1].split(',')
        args = args[2:]
    if not args or len(args) % 2:
        print(__doc__)
        return 2
    problems = []
    for path, dump in zip(args[0::2], args[1::2]):
        with open(dump, encoding='utf-8') as f:
            rows = [json.loads(line) for line in f if line.strip()]
        for reader in readers:
            problems += ['%s: %s' % (path, p) for p in compare(path, rows, reader)]
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
