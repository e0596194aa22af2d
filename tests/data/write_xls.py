#!/usr/bin/python3
"""Writes one workbook for the import tests (python3-xlwt).

    write_xls.py FILE          the sheet as JSON on stdin: {"row": r0, "col": c0, "rows": [[...]]}
                               cells: null (empty), a number, a text, or {"date": "YYYY-MM-DD"}
    write_xls.py --grid ROWS COLS FILE    a header row P1..PCOLS, then ROWS rows of numbers
"""
import datetime
import json
import sys

import xlwt

DATE = xlwt.easyxf(num_format_str='YYYY-MM-DD')


def sheet(spec, path):
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet(spec.get('name', 'Лист1'))
    r0 = spec.get('row', 0)
    c0 = spec.get('col', 0)
    for r, cells in enumerate(spec['rows']):
        for c, v in enumerate(cells):
            if v is None:
                continue
            if isinstance(v, dict) and 'date' in v:
                ws.write(r0 + r, c0 + c, datetime.date.fromisoformat(v['date']), DATE)
            else:
                ws.write(r0 + r, c0 + c, v)
    wb.save(path)


def grid(rows, cols, path):
    wb = xlwt.Workbook(encoding='utf-8')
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


def main(argv):
    if len(argv) == 5 and argv[1] == '--grid':
        grid(int(argv[2]), int(argv[3]), argv[4])
        return 0
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    sheet(json.load(sys.stdin), argv[1])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
