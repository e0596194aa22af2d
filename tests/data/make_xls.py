#!/usr/bin/python3
"""Writes the test workbooks with Debian's python3-xlwt.

Usage: make_xls.py OUTDIR            all fixtures of the tests
       make_xls.py --grid ROWS COLS FILE   a header row and ROWS x COLS numbers (benchmarks)
       make_xls.py --ordinary OUTDIR       workbooks as users keep them (none may be refused)
"""
import datetime
import os
import struct
import sys

import xlwt

DATE = xlwt.easyxf(num_format_str='YYYY-MM-DD')


def book():
    return xlwt.Workbook(encoding='utf-8')


def basic(path):
    # Header row in row 1, records from row 2; texts, integers, reals, a date, an empty cell.
    wb = book()
    ws = wb.add_sheet('Данные')
    for c, h in enumerate(['Имя', 'Целое', 'Вещественное', 'Дата', 'Пусто']):
        ws.write(0, c, h)
    rows = [
        ('Альфа', 1, 2.5, datetime.date(2024, 2, 29)),
        ('Бета', -7, 0.125, datetime.date(2004, 1, 1)),
        ('Гамма', 100000, -3.75, None),
        ('Дельта', 0, 1e-7, datetime.date(1999, 12, 31)),
        ('Эпсилон', 42, 123456.5, datetime.date(2010, 6, 15)),
    ]
    for r, (name, i, x, d) in enumerate(rows, start=1):
        ws.write(r, 0, name)
        ws.write(r, 1, i)
        ws.write(r, 2, x)
        if d is not None:
            ws.write(r, 3, d, DATE)
    wb.save(path)


def offset(path):
    # Header row in row 3, column B; records below; a gap (empty cell) in the records.
    wb = book()
    ws = wb.add_sheet('Смещение')
    for c, h in enumerate(['Название', 'X', 'Y']):
        ws.write(2, 1 + c, h)
    for r in range(4):
        ws.write(3 + r, 1, 'объект %d' % (r + 1))
        ws.write(3 + r, 2, r * 1.5)
        if r != 2:
            ws.write(3 + r, 3, 10 * r)
    wb.save(path)


def headers(path):
    # First header cell empty; an empty header among the others; blanks around texts.
    wb = book()
    ws = wb.add_sheet('Заголовки')
    for c, h in enumerate([None, '  P1 ', 'P2', None, 'P4', '   ']):
        if h is not None:
            ws.write(0, c, h)
    for r in range(1, 4):
        for c in range(6):
            ws.write(r, c, r * 10 + c)
    wb.save(path)


def multi(path):
    # Several sheets: the first one is the one read by default.
    wb = book()
    first = wb.add_sheet('Первый')
    first.write(0, 0, 'Лист')
    first.write(0, 1, 'N')
    first.write(1, 0, 'один')
    first.write(1, 1, 1)
    second = wb.add_sheet('Второй')
    second.write(4, 3, 'второй лист')
    wb.add_sheet('Третий')
    wb.save(path)


def nocells(path):
    # A workbook whose only sheet has no cells.
    wb = book()
    wb.add_sheet('Пустой')
    wb.save(path)


def compound_file_with_mini_stream(biff):
    """A compound file whose Workbook stream (shorter than 4096 bytes) lives in the mini stream."""
    free, end, fatsect = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
    mini = biff + b'\0' * (-len(biff) % 64)
    mini_sectors = len(mini) // 64
    container = mini + b'\0' * (-len(mini) % 512)
    data_sectors = len(container) // 512
    # Sector 0: FAT, 1: directory, 2: mini FAT, 3...: the mini stream container.
    fat = [fatsect, end, end] + [4 + i for i in range(data_sectors - 1)] + [end]
    fat += [free] * (128 - len(fat))
    minifat = [i + 1 for i in range(mini_sectors - 1)] + [end]
    minifat += [free] * (128 - len(minifat))

    def entry(name, kind, child, start, size):
        n = (name + '\0').encode('utf-16-le')
        return (n + b'\0' * (64 - len(n)) + struct.pack('<HBB', len(n), kind, 1) +
                struct.pack('<III', free, free, child) + b'\0' * 16 + struct.pack('<I', 0) +
                b'\0' * 16 + struct.pack('<III', start, size, 0))

    directory = (entry('Root Entry', 5, 1, 3, len(mini)) +
                 entry('Workbook', 2, free, 0, len(biff)))
    directory += (b'\0' * 64 + struct.pack('<HBB', 0, 0, 0) + struct.pack('<III', free, free, free)
                  + b'\0' * 36 + struct.pack('<III', 0, 0, 0)) * 2
    header = (bytes.fromhex('d0cf11e0a1b11ae1') + b'\0' * 16 +
              struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6) + b'\0' * 6 +
              struct.pack('<IIIIIIIII', 0, 1, 1, 0, 4096, 2, 1, end, 0) +
              struct.pack('<I', 0) + struct.pack('<I', free) * 108)
    assert len(header) == 512 and len(directory) == 512
    return (header + struct.pack('<128I', *fat) + directory + struct.pack('<128I', *minifat) +
            container)


def compound_file_v4(biff):
    """A version-4 compound file (4096-byte sectors) holding the Workbook stream."""
    free, end, fatsect = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
    biff = biff + b'\0' * max(0, 4096 - len(biff))  # keep it out of the mini stream
    stream = biff + b'\0' * (-len(biff) % 4096)
    sectors = len(stream) // 4096
    # Sector 0: FAT, 1: directory, 2...: the workbook.
    fat = [fatsect, end] + [3 + i for i in range(sectors - 1)] + [end]
    fat += [free] * (1024 - len(fat))

    def entry(name, kind, child, start, size):
        n = (name + '\0').encode('utf-16-le')
        return (n + b'\0' * (64 - len(n)) + struct.pack('<HBB', len(n), kind, 1) +
                struct.pack('<III', free, free, child) + b'\0' * 36 +
                struct.pack('<III', start, size, 0))

    directory = entry('Root Entry', 5, 1, end, 0) + entry('Workbook', 2, free, 2, len(biff))
    directory += b'\0' * (4096 - len(directory))
    header = (bytes.fromhex('d0cf11e0a1b11ae1') + b'\0' * 16 +
              struct.pack('<HHHHH', 0x3E, 4, 0xFFFE, 12, 6) + b'\0' * 6 +
              struct.pack('<IIIIIIIII', 0, 1, 1, 0, 4096, end, 0, end, 0) +
              struct.pack('<I', 0) + struct.pack('<I', free) * 108)
    header += b'\0' * (4096 - len(header))
    return header + struct.pack('<1024I', *fat) + directory + stream


def sector4096(path):
    # A workbook in a compound file with 4096-byte sectors.
    wb = book()
    ws = wb.add_sheet('Большие сектора')
    ws.write(0, 0, 'Имя')
    ws.write(0, 1, 'Z')
    for r in range(1, 120):
        ws.write(r, 0, 'строка %d' % r)
        ws.write(r, 1, r / 4)
    with open(path, 'wb') as f:
        f.write(compound_file_v4(wb.get_biff_data()))


def ministream(path):
    # A small workbook stored in the mini stream, as some writers do.
    wb = book()
    ws = wb.add_sheet('Мини')
    ws.write(0, 0, 'Имя')
    ws.write(0, 1, 'X')
    ws.write(1, 0, 'а')
    ws.write(1, 1, 1.5)
    with open(path, 'wb') as f:
        f.write(compound_file_with_mini_stream(wb.get_biff_data()))


def grid(rows, cols, path):
    wb = book()
    ws = wb.add_sheet('Grid')
    for c in range(cols):
        ws.write(0, c, 'P%d' % (c + 1))
    for r in range(1, rows + 1):
        row = ws.row(r)
        for c in range(cols):
            row.write(c, (r * 31 + c * 17) % 1000 + 0.25)
        if r % 1000 == 0:
            ws.flush_row_data()
    wb.save(path)


# Formula cells. xlwt saves every formula with an empty-text result; Excel saves the value the
# formula had. The BIFF stream is rewritten with chosen results (and the STRING record that
# holds a text result), as Excel would have saved them.

def records(biff):
    out, p = [], 0
    while p + 4 <= len(biff):
        t, n = struct.unpack_from('<HH', biff, p)
        out.append([t, bytes(biff[p + 4:p + 4 + n]), p])
        p += 4 + n
    return out


def serialize(recs):
    """Joins records again, pointing every SHEET record at its sheet's BOF where it now lies."""
    moved, pos = {}, 0
    for r in recs:
        if r[2] is not None:
            moved[r[2]] = pos
        pos += 4 + len(r[1])
    out = bytearray()
    for t, d, _ in recs:
        if t == 0x0085:
            d = struct.pack('<I', moved[struct.unpack_from('<I', d)[0]]) + d[4:]
        out += struct.pack('<HH', t, len(d)) + d
    return bytes(out)


def string_record(text, declared=None):
    """A STRING record (BIFF8): 16-bit length, width flag, characters."""
    try:
        chars, flag = text.encode('latin-1'), 0
    except UnicodeEncodeError:
        chars, flag = text.encode('utf-16-le'), 1
    n = len(text) if declared is None else declared
    return [0x0207, struct.pack('<HB', n, flag) + chars, None]


def result_bytes(kind, value=None):
    if kind == 'num':
        return struct.pack('<d', value)
    code = {'str': 0, 'bool': 1, 'err': 2, 'empty': 3}[kind]
    b = value if kind in ('bool', 'err') else 0
    return struct.pack('<BBBBHH', code, 0, b, 0, 0, 0xFFFF)


def with_results(biff, results, edit=None):
    """results: {(sheet, row, column): (kind, value)}; kinds num, str, bool, err, empty, and
    shared (a text result of a shared formula: SHRFMLA between FORMULA and STRING).
    edit(recs, where) may change the records afterwards; where maps a cell to its FORMULA."""
    recs, out, where, sheet = records(biff), [], {}, -1
    for r in recs:
        if r[0] == 0x0809:
            sheet += 1
        out.append(r)
        if r[0] != 0x0006:
            continue
        row, col = struct.unpack_from('<HH', r[1])
        key = (sheet - 1, row, col)
        if key not in results:
            continue
        kind, value = results[key]
        where[key] = len(out) - 1
        d = bytearray(r[1])
        d[6:14] = result_bytes('str' if kind == 'shared' else kind, value)
        if kind == 'shared':
            # The cell refers to a shared formula: PtgExp to itself, the tokens in SHRFMLA.
            tokens = d[22:]
            d[14:16] = struct.pack('<H', 0x0008)
            d[20:] = struct.pack('<HBHH', 5, 0x01, row, col)
            out.append([0x04BC, struct.pack('<HHBBBB', row, row + 1, col, col, 0, 0) +
                        struct.pack('<H', len(tokens)) + bytes(tokens), None])
        r[1] = bytes(d)
        if kind in ('str', 'shared'):
            out.append(string_record(value))
    if edit:
        edit(out, where)
    return serialize(out)


def save_biff(path, biff):
    xlwt.CompoundDoc.XlsDoc().save(path, biff)


def formula_book():
    wb = book()
    ws = wb.add_sheet('Формулы')
    F = xlwt.Formula
    for c, h in enumerate(['Имя', None, 'X', 'Флаг', 'Ошибка', 'Пусто']):
        ws.write(0, c, h if h else F('"Сум"&"ма"'))
    ws.write(1, 0, F('"Аль"&"фа"'))
    ws.write(2, 0, 'Бета')
    ws.write(3, 0, 'Гамма')
    for r in range(1, 4):
        ws.write(r, 1, F('C%d*2.5' % (r + 1)))
        ws.write(r, 2, r)
        ws.write(r, 3, F('C%d>1' % (r + 1)))
        ws.write(r, 4, F('1/(C%d-1)' % (r + 1)))
        ws.write(r, 5, F('""'))
    # Boolean and error cells, to read formula results beside.
    ws.write(4, 0, True)
    ws.row(4).set_cell_error(1, 0x07)
    ws.write(4, 2, False)
    ws.row(4).set_cell_error(3, 0x00)
    ws.write(5, 7, F('-C2*3.75'))
    only = wb.add_sheet('Только формулы')
    only.write(2, 2, F('2+5'))
    only.write(5, 4, F('"после"&"дняя"'))
    return wb


FORMULA_RESULTS = {
    (0, 0, 1): ('str', 'Сумма'),
    (0, 1, 0): ('str', 'Альфа'),
    (0, 1, 1): ('num', 2.5), (0, 2, 1): ('num', 5.0), (0, 3, 1): ('num', 7.5),
    (0, 1, 3): ('bool', 0), (0, 2, 3): ('bool', 1), (0, 3, 3): ('bool', 1),
    (0, 1, 4): ('err', 0x07), (0, 2, 4): ('num', 1e300), (0, 3, 4): ('err', 0x00),
    (0, 1, 5): ('empty', None), (0, 2, 5): ('str', 'Total'), (0, 3, 5): ('shared', 'общая'),
    (0, 5, 7): ('num', -3.75),
    (1, 2, 2): ('num', 7.0),
    (1, 5, 4): ('str', 'последняя'),
}


def formulas(path):
    save_biff(path, with_results(formula_book().get_biff_data(), FORMULA_RESULTS))


def formula_variant(edit):
    def write(path):
        save_biff(path, with_results(formula_book().get_biff_data(), FORMULA_RESULTS, edit))
    return write


def edit_short(recs, where):
    # B2's FORMULA record ends inside its result.
    r = recs[where[(0, 1, 1)]]
    r[1] = r[1][:12]


def edit_nostring(recs, where):
    # A2's STRING record is missing: the next record is a cell.
    del recs[where[(0, 1, 0)] + 1]


def edit_strlong(recs, where):
    # A2's STRING record declares more characters than it holds, and nothing continues it.
    recs[where[(0, 1, 0)] + 1] = string_record('Альфа', declared=300)


def edit_strcut(recs, where):
    # A2's STRING record ends inside its length field; B1's holds only a width flag.
    recs[where[(0, 1, 0)] + 1][1] = b'\x05'
    recs[where[(0, 0, 1)] + 1][1] = recs[where[(0, 0, 1)] + 1][1][:3]


def edit_continued(recs, where):
    # A2's text runs on in a CONTINUE record, there as single-byte characters.
    i = where[(0, 1, 0)] + 1
    recs[i] = [0x0207, struct.pack('<HB', 10, 1) + 'Аль'.encode('utf-16-le'), None]
    recs.insert(i + 1, [0x003C, b'\x00' + b'fa-Beta', None])


def edit_stray(recs, where):
    # A STRING record after a cell without a formula, and one after a number result.
    recs.insert(where[(0, 1, 1)] + 1, string_record('чужая'))
    first = next(i for i, r in enumerate(recs) if r[0] == 0x0204 or r[0] == 0x00FD)
    recs.insert(first + 1, string_record('лишняя'))


def edit_beyond(recs, where):
    # The second sheet's DIMENSION stops before its last formula cell (FreeXL stores less).
    sheets = [i for i, r in enumerate(recs) if r[0] == 0x0200]
    d = bytearray(recs[sheets[1]][1])
    d[4:8] = struct.pack('<I', 3)
    recs[sheets[1]][1] = bytes(d)


def biff5_formulas(path):
    # A BIFF5 workbook (Excel 5/95) in code page 1251: a text, a number and formula cells with
    # a text, a number and a boolean result.
    def rec(t, d):
        return struct.pack('<HH', t, len(d)) + d

    def formula(row, col, result, text=None):
        tokens = b'\x1e\x01\x00'  # PtgInt 1
        out = rec(0x0006, struct.pack('<HHH', row, col, 15) + result +
                  struct.pack('<HIH', 0, 0, len(tokens)) + tokens)
        if text is not None:
            b = text.encode('cp1251')
            out += rec(0x0207, struct.pack('<H', len(b)) + b)
        return out

    def label(row, col, text):
        b = text.encode('cp1251')
        return rec(0x0204, struct.pack('<HHHH', row, col, 15, len(b)) + b)

    xf = b''.join(rec(0x00E0, struct.pack('<HH', 0, 0) + b'\0' * 12) for _ in range(16))
    name = 'Лист1'.encode('cp1251')

    def globals_(sheet_pos):
        return (rec(0x0809, struct.pack('<HHHH', 0x0500, 0x0005, 0, 1995)) +
                rec(0x0042, struct.pack('<H', 1251)) + xf +
                rec(0x0085, struct.pack('<IHB', sheet_pos, 0, len(name)) + name) +
                rec(0x000A, b''))

    sheet = (rec(0x0809, struct.pack('<HHHH', 0x0500, 0x0010, 0, 1995)) +
             rec(0x0200, struct.pack('<HHHHH', 0, 3, 0, 2, 0)) +
             label(0, 0, 'Имя') + label(0, 1, 'Значение') +
             formula(1, 0, result_bytes('str'), 'Сумма') +
             rec(0x0203, struct.pack('<HHHd', 1, 1, 15, 2.5)) +
             formula(2, 0, result_bytes('bool', 1)) +
             formula(2, 1, result_bytes('num', -0.5)) +
             rec(0x000A, b''))
    biff = globals_(len(globals_(0))) + sheet
    save_biff(path, biff)


FORMULA_VARIANTS = {
    'formula-short.xls': edit_short,
    'formula-nostring.xls': edit_nostring,
    'formula-strlong.xls': edit_strlong,
    'formula-strcut.xls': edit_strcut,
    'formula-continued.xls': edit_continued,
    'formula-stray.xls': edit_stray,
    'formula-beyond.xls': edit_beyond,
}


# Workbooks as users keep them: formats, styles, several sheets, many and long texts, big sheets.
# The reader must open every one of them.

def ordinary_formats(path):
    # Four sheets with date, time, percent, currency and text formats, styles, merged and frozen
    # cells, booleans, formulas, rich text, formatted blanks; sheet and workbook protection.
    wb = book()
    fmts = ['YYYY-MM-DD', 'DD.MM.YYYY', 'DD.MM.YYYY HH:MM:SS', 'HH:MM', '0.00%',
            '#,##0.00 "р."', '0.000E+00', '@', 'General', '# ?/?', 'MMM YY', '[$-419]D MMMM YYYY']
    styles = [xlwt.easyxf(num_format_str=f) for f in fmts]
    head = xlwt.easyxf('font: bold on, colour red; pattern: pattern solid, fore_colour yellow;'
                       ' borders: left thin, right thin; align: wrap on')
    for s in range(4):
        ws = wb.add_sheet('Лист %d' % (s + 1))
        ws.col(0).width = 8000
        ws.panes_frozen = True
        ws.horz_split_pos = 1
        for c in range(len(fmts)):
            ws.write(0, c, 'Поле %d' % (c + 1), head)
        for r in range(1, 300):
            for c, st in enumerate(styles):
                if c in (0, 1, 10, 11):
                    v = datetime.date(1990, 1, 1) + datetime.timedelta(days=r * 37)
                elif c == 2:
                    v = datetime.datetime(2001, 3, 4, 5, 6, 7) + datetime.timedelta(hours=r * 13)
                elif c == 3:
                    v = datetime.time(r % 24, r % 60)
                elif c == 7:
                    v = 'текст %d' % r
                else:
                    v = (r * 7919 % 20001 - 10000) * 97.125
                ws.write(r, c, v, st)
        ws.write_merge(300, 301, 0, 3, 'Объединённые ячейки', head)
        ws.write(302, 0, True)
        ws.write(302, 1, False)
        ws.write(303, 0, xlwt.Formula('B2+C2'))
        ws.write(303, 1, xlwt.Formula('SUM(E2:E100)'))
        ws.write_rich_text(304, 0, [('Жирный ', xlwt.easyfont('bold true')),
                                    ('обычный', xlwt.easyfont('italic true'))])
        for c in range(len(fmts)):
            ws.write(305, c, None, head)
    wb.get_sheet(1).protect = True
    wb.get_sheet(1).password = 'лист'
    wb.protect = True
    wb.save(path)


def ordinary_strings(path):
    # Twenty thousand distinct texts: a shared string table of many CONTINUE records.
    wb = book()
    ws = wb.add_sheet('Тексты')
    for c, h in enumerate(['Имя', 'Описание', 'X']):
        ws.write(0, c, h)
    words = ['альфа', 'beta', 'гамма', 'delta', 'эпсилон', 'zeta', 'эта', 'theta']
    for r in range(1, 20001):
        n = (1, 3, 7, 20, 60)[r % 5]
        text = ' '.join(words[(r * k) % 8] for k in range(1, n + 1)) + ' %d' % r
        ws.write(r, 0, 'объект %d' % r)
        ws.write(r, 1, text)
        ws.write(r, 2, r * 0.5)
    wb.save(path)


def ordinary_longtexts(path):
    # Long notes that cross record boundaries: up to 4000 Cyrillic or 8000 Latin characters
    # (FreeXL reads a text spread over at most two records).
    wb = book()
    ws = wb.add_sheet('Заметки')
    ws.write(0, 0, 'Имя')
    ws.write(0, 1, 'Заметка')
    for r in range(1, 41):
        n = 500 + (r * 997) % 3500
        phrase = 'Длинный текст заметки. ' if r % 2 else 'Long note text, twice as long. '
        ws.write(r, 0, 'запись %d' % r)
        ws.write(r, 1, (phrase * 700)[:n if r % 2 else 2 * n])
    # Texts longer than that (up to Excel's 32767 characters), one with formatting runs; FreeXL
    # reads a shortened text for them.
    longer = ['я' * 8000, 'z' * 16000, 'Жщ' * 16383 + 'Ж', 'q' * 32767]
    for r, text in enumerate(longer, start=41):
        ws.write(r, 0, 'запись %d' % r)
        ws.write(r, 1, text)
    ws.write(45, 0, 'запись 45')
    ws.write_rich_text(45, 1, [('Ж' * 6000, xlwt.easyfont('bold true')),
                               ('ы' * 3000, xlwt.easyfont('italic true'))])
    ws.write(46, 0, 'запись 46')
    ws.write(46, 1, 'конец')
    wb.save(path)


def ordinary_grid(path):
    # Twenty thousand records of twenty numeric fields.
    grid(20000, 20, path)


def ordinary_corner(path):
    # A stray cell in the last row and column of a sheet, beside another sheet.
    wb = book()
    ws = wb.add_sheet('Угол')
    ws.write(0, 0, 'Имя')
    ws.write(65535, 255, 'последняя')
    wb.add_sheet('Второй').write(0, 0, 1)
    wb.save(path)


def ordinary_sheets(path):
    # Sixty sheets of two hundred records each.
    wb = book()
    for s in range(60):
        ws = wb.add_sheet('Лист %02d' % (s + 1))
        for r in range(200):
            for c in range(10):
                ws.write(r, c, r * c + s)
    wb.save(path)


# Workbooks that cost FreeXL dearly unless the check stops or repairs them; a few KB each.

def hostile_nodimension(path):
    # A sheet without DIMENSION record before a sheet declared 65536 x 255: FreeXL gives the
    # second sheet a new cell array for the first one and loses the old one (255 MB per open).
    wb = book()
    wb.add_sheet('Пустой')
    ws = wb.add_sheet('Большой')
    ws.write(0, 0, 'Имя')
    ws.write(1, 0, 1)
    recs = records(wb.get_biff_data())
    dims = [i for i, r in enumerate(recs) if r[0] == 0x0200]
    d = bytearray(recs[dims[1]][1])
    d[4:8] = struct.pack('<I', 65536)
    d[10:12] = struct.pack('<H', 255)
    recs[dims[1]][1] = bytes(d)
    del recs[dims[0]]
    save_biff(path, serialize(recs))


def hostile_twodimensions(path):
    # A sheet with two DIMENSION records: FreeXL allocates its cells twice and loses the first.
    wb = book()
    ws = wb.add_sheet('Данные')
    ws.write(0, 0, 'Имя')
    recs = records(wb.get_biff_data())
    at = next(i for i, r in enumerate(recs) if r[0] == 0x0200)
    d = bytearray(recs[at][1])
    d[4:8] = struct.pack('<I', 60000)
    d[10:12] = struct.pack('<H', 200)
    recs.insert(at, [0x0200, bytes(d), None])
    save_biff(path, serialize(recs))


def hostile_dates(path):
    # 1300 dates of 9999-12-31: FreeXL counts every one day by day from 1900 (seconds per open).
    wb = book()
    ws = wb.add_sheet('Даты')
    ws.write(0, 0, 'Имя')
    ws.write(0, 1, 'Дата')
    for r in range(1, 1301):
        ws.write(r, 0, 'о%d' % r)
        ws.write(r, 1, datetime.date(9999, 12, 31), DATE)
    wb.save(path)


def excel_date_text(serial, with_time, mode1904):
    """Excel's reading of a serial number: days from 1899-12-31 (1904-01-01), Excel's own
    1900-02-29 as serial 60; times to the second."""
    if not mode1904 and serial < 61:
        day = int(serial // 1)
        if day == 60:
            text = '1900-02-29'
        else:
            text = (datetime.date(1899, 12, 31) + datetime.timedelta(days=max(day, 1))).isoformat()
        seconds = round((serial - day) * 86400)
        return text + (' %02d:%02d:%02d' % (seconds // 3600, seconds // 60 % 60, seconds % 60)
                       if with_time else '')
    start = datetime.datetime(1904, 1, 1) if mode1904 else datetime.datetime(1899, 12, 30)
    when = start + datetime.timedelta(seconds=round(serial * 86400)) if with_time else \
        start + datetime.timedelta(days=int(serial // 1))
    return when.strftime('%Y-%m-%d %H:%M:%S') if with_time else when.date().isoformat()


DATE_SERIALS = [1, 2, 59, 60, 61, 366, 36526, 45351, 45351.25, 45351.99999999, 73109, 73110,
                109575.5, 2958465, 2958465.5]


def date_book(path, mode1904):
    # Column A: serial numbers as dates and date-times, column B: the text Excel shows for them.
    wb = book()
    wb.dates_1904 = mode1904
    ws = wb.add_sheet('Даты')
    ws.write(0, 0, 'Значение')
    ws.write(0, 1, 'Текст')
    stamp = xlwt.easyxf(num_format_str='YYYY-MM-DD HH:MM:SS')
    r = 1
    for serial in DATE_SERIALS:
        for with_time in (False, True):
            if mode1904 and (serial < 61 or serial > 2957003):
                continue  # 2957003 is 9999-12-31 in 1904 mode
            ws.write(r, 0, serial, stamp if with_time else DATE)
            ws.write(r, 1, excel_date_text(serial, with_time, mode1904))
            r += 1
    wb.save(path)


ORDINARY = {
    'formats.xls': ordinary_formats,
    'strings.xls': ordinary_strings,
    'longtexts.xls': ordinary_longtexts,
    'grid20k.xls': ordinary_grid,
    'corner.xls': ordinary_corner,
    'sheets.xls': ordinary_sheets,
}


FIXTURES = {
    'basic.xls': basic,
    'offset.xls': offset,
    'headers.xls': headers,
    'multi.xls': multi,
    'nocells.xls': nocells,
    'ministream.xls': ministream,
    'sector4096.xls': sector4096,
    'formulas.xls': formulas,
    'biff5.xls': biff5_formulas,
    'hostile-nodimension.xls': hostile_nodimension,
    'hostile-twodimensions.xls': hostile_twodimensions,
    'hostile-dates.xls': hostile_dates,
    'dates.xls': lambda path: date_book(path, False),
    'dates1904.xls': lambda path: date_book(path, True),
}
FIXTURES.update({name: formula_variant(edit) for name, edit in FORMULA_VARIANTS.items()})


def main(argv):
    if len(argv) == 5 and argv[1] == '--grid':
        grid(int(argv[2]), int(argv[3]), argv[4])
        return 0
    if len(argv) == 3 and argv[1] == '--ordinary':
        os.makedirs(argv[2], exist_ok=True)
        for name, fn in ORDINARY.items():
            fn(os.path.join(argv[2], name))
        return 0
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, fn in FIXTURES.items():
        fn(os.path.join(argv[1], name))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
