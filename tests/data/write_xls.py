#!/usr/bin/python3
"""Writes one workbook for the import tests (python3-xlwt).

    write_xls.py FILE          the sheet as JSON on stdin: {"row": r0, "col": c0, "rows": [[...]]}
                               cells: null (empty), a number, a text, or {"date": "YYYY-MM-DD"}
    (the numeric grid of the benchmarks is make_xls.py --grid)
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


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    sheet(json.load(sys.stdin), argv[1])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
