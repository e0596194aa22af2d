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
}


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
