#!/usr/bin/python3
"""Writes the test workbooks of the .xlsx, .ods, CSV and BIFF2-4 readers.

Usage: make_sheets.py OUTDIR              all fixtures of the tests
       make_sheets.py --grid ROWS COLS FILE  a header row and ROWS x COLS numbers (.xlsx or .csv)

One workbook is written four times: same.xls (python3-xlwt), same.xlsx (python3-openpyxl),
same.ods (python3-odf) and same.csv (plain text, the cells as the .xls reader gives them), and
same-ru.csv in Windows-1251 with semicolons and decimal commas. Beside them: hand-written .xlsx
parts (formula results, inline strings, rows without numbers), Excel 2.1/3.0/4.0 worksheets
(plain BIFF2/3/4 streams) and hostile files (zip bombs, entity declarations, deep nesting,
huge ranges, truncated and encrypted files).
"""
import datetime
import io
import os
import struct
import sys
import zipfile
import zlib

HEADER = ['Имя', 'Целое', 'Вещественное', 'Дата', 'ДатаВремя', 'Время', 'Флаг', 'Текст']
D, DT, T = datetime.date, datetime.datetime, datetime.time
ROWS = [
    ('Альфа', 1, 2.5, D(2024, 2, 29), DT(2001, 3, 4, 18, 6, 7), T(13, 45, 10), True, 'один'),
    ('Бета', -7, 0.125, D(2004, 1, 1), DT(2024, 12, 31, 23, 59, 59), T(0, 0, 1), False, 'два'),
    ('Гамма', 100000, -3.75, None, DT(1999, 12, 31, 0, 0, 0), T(12, 0, 0), True, None),
    ('Дельта', 0, 1e-7, D(1999, 12, 31), None, T(23, 59, 59), False, 'три, «четыре»'),
    ('Эпсилон', 42, 123456.5, D(2010, 6, 15), DT(1900, 3, 1, 6, 0, 0), None, True, 'Ёж "в" кавычках'),
    ('Дзета', 3, -0.5, D(1900, 3, 1), DT(2100, 1, 1, 12, 30, 0), T(6, 30, 0), False, 'пять'),
]
# The used range starts at B2 in every format.
R0, C0 = 1, 1
FMT = {D: 'YYYY-MM-DD', DT: 'YYYY-MM-DD HH:MM:SS', T: 'HH:MM:SS'}
SECOND = [['Второй лист', 1], ['x', 2]]


def fmt_of(v):
    for k in (DT, D, T):  # datetime is a date: test it first
        if isinstance(v, k):
            return FMT[k]
    return None


def write_xls(path):
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('Образец')
    styles = {f: xlwt.easyxf(num_format_str=f) for f in FMT.values()}
    for c, h in enumerate(HEADER):
        ws.write(R0, C0 + c, h)
    for r, row in enumerate(ROWS, start=1):
        for c, v in enumerate(row):
            if v is None:
                continue
            f = fmt_of(v)
            if f:
                ws.write(R0 + r, C0 + c, v, styles[f])
            else:
                ws.write(R0 + r, C0 + c, v)
    ws2 = wb.add_sheet('Второй')
    for r, row in enumerate(SECOND):
        for c, v in enumerate(row):
            ws2.write(r, c, v)
    wb.save(path)


def write_xlsx(path, epoch1904=False):
    import openpyxl
    wb = openpyxl.Workbook()
    if epoch1904:
        from openpyxl.utils.datetime import CALENDAR_MAC_1904
        wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = 'Образец'
    for c, h in enumerate(HEADER):
        ws.cell(R0 + 1, C0 + c + 1, h)
    for r, row in enumerate(ROWS, start=1):
        for c, v in enumerate(row):
            if v is None:
                continue
            cell = ws.cell(R0 + r + 1, C0 + c + 1, v)
            f = fmt_of(v)
            if f:
                cell.number_format = f
    # Styled cells without values do not widen the used range.
    ws.cell(40, 30).number_format = '0.00'
    ws2 = wb.create_sheet('Второй')
    for row in SECOND:
        ws2.append(row)
    wb.save(path)


def write_ods(path):
    from odf.opendocument import OpenDocumentSpreadsheet
    from odf.table import Table, TableRow, TableCell
    from odf.text import P
    doc = OpenDocumentSpreadsheet()

    def cell(v, repeat=None):
        kw = {} if repeat is None else {'numbercolumnsrepeated': repeat}
        if v is None:
            return TableCell(**kw)
        if isinstance(v, bool):
            c = TableCell(valuetype='boolean', booleanvalue='true' if v else 'false', **kw)
            c.addElement(P(text='ИСТИНА' if v else 'ЛОЖЬ'))
        elif isinstance(v, (int, float)):
            c = TableCell(valuetype='float', value=repr(v), **kw)
            c.addElement(P(text=str(v)))
        elif isinstance(v, DT):
            c = TableCell(valuetype='date', datevalue=v.strftime('%Y-%m-%dT%H:%M:%S'), **kw)
            c.addElement(P(text=str(v)))
        elif isinstance(v, D):
            c = TableCell(valuetype='date', datevalue=v.isoformat(), **kw)
            c.addElement(P(text=str(v)))
        elif isinstance(v, T):
            c = TableCell(valuetype='time', timevalue='PT%02dH%02dM%02dS' % (v.hour, v.minute, v.second), **kw)
            c.addElement(P(text=str(v)))
        else:
            c = TableCell(valuetype='string', **kw)
            c.addElement(P(text=v))
        return c

    t = Table(name='Образец')
    # Rows and columns repeated: only the cells with values count.
    t.addElement(TableRow(numberrowsrepeated=R0))
    for row in [HEADER] + list(ROWS):
        tr = TableRow()
        tr.addElement(cell(None, repeat=C0))
        for v in row:
            tr.addElement(cell(v))
        tr.addElement(cell(None, repeat=1000))
        t.addElement(tr)
    t.addElement(TableRow(numberrowsrepeated=1048000))
    doc.spreadsheet.addElement(t)
    t2 = Table(name='Второй')
    for row in SECOND:
        tr = TableRow()
        for v in row:
            tr.addElement(cell(v))
        t2.addElement(tr)
    doc.spreadsheet.addElement(t2)
    doc.save(path)


def xls_text(v, decimal='.'):
    """The text the .xls reader gives the cell (in the C locale, or with the given separator)."""
    if v is None:
        return ''
    if isinstance(v, bool):
        return '1' if v else '0'
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        s = str(int(v)) if v == int(v) else ('%.15g' % v)
        return s.replace('.', decimal)
    if isinstance(v, DT):
        return v.strftime('%Y-%m-%d %H:%M:%S')
    if isinstance(v, D):
        return v.isoformat()
    if isinstance(v, T):
        return v.strftime('%H:%M:%S')
    return v


def csv_quote(s, delim):
    if any(ch in s for ch in (delim, '"', '\n', '\r')):
        return '"' + s.replace('"', '""') + '"'
    return s


def write_csv(path, delim=',', decimal='.', encoding='utf-8', bom=False):
    lines = []
    for row in [HEADER] + list(ROWS):
        cells = [''] * C0 + [xls_text(v, decimal) for v in row]
        lines.append(delim.join(csv_quote(c, delim) for c in cells))
    # Blank lines (before the table, and at its end) are no rows.
    data = '\r\n' * R0 + '\r\n'.join(lines) + '\r\n\r\n'
    raw = data.encode(encoding)
    if bom:
        raw = b'\xef\xbb\xbf' + raw
    with open(path, 'wb') as f:
        f.write(raw)


# --- Hand-written .xlsx parts -------------------------------------------------------------

CT = ('<?xml version="1.0" encoding="UTF-8"?>'
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="xml" ContentType="application/xml"/></Types>')
ROOT_RELS = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
             '</Relationships>')
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'


def workbook_xml(sheets, date1904=False):
    pr = '<workbookPr date1904="1"/>' if date1904 else ''
    s = ''.join('<sheet name="%s" sheetId="%d" r:id="%s"/>' % (n, i + 1, rid) for i, (n, rid) in enumerate(sheets))
    return '<?xml version="1.0"?><workbook %s>%s<sheets>%s</sheets></workbook>' % (NS, pr, s)


def workbook_rels(targets, strings=True):
    rel = ''.join('<Relationship Id="%s" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="%s"/>' % (rid, t)
                  for rid, t in targets)
    if strings:
        rel += '<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
    return '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % rel


def sheet_xml(body, dimension=None):
    dim = '<dimension ref="%s"/>' % dimension if dimension else ''
    return '<?xml version="1.0"?><worksheet %s>%s<sheetData>%s</sheetData></worksheet>' % (NS, dim, body)


def write_zip(path, members, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, 'w', compression) as z:
        for name, data in members:
            z.writestr(name, data.encode('utf-8') if isinstance(data, str) else data)


def xlsx_parts(sheet1, sheet2=None, strings='', date1904=False, first_is_second_file=False):
    """A workbook whose first sheet (in workbook order) is stored as sheet2.xml when asked."""
    files = [('sheet2.xml', 'sheet1.xml')] if first_is_second_file else [('sheet1.xml', 'sheet2.xml')]
    sheets = [('Формулы', 'rId1'), ('Только формулы', 'rId2')]
    members = [('[Content_Types].xml', CT), ('_rels/.rels', ROOT_RELS),
               ('xl/workbook.xml', workbook_xml(sheets, date1904)),
               ('xl/_rels/workbook.xml.rels', workbook_rels([('rId1', 'worksheets/' + files[0][0]),
                                                             ('rId2', '/xl/worksheets/' + files[0][1])])),
               ('xl/sharedStrings.xml', '<?xml version="1.0"?><sst %s>%s</sst>' % (NS, strings)),
               ('xl/worksheets/' + files[0][0], sheet1),
               ('xl/worksheets/' + files[0][1], sheet2 or sheet_xml(''))]
    return members


def formulas_xlsx(path):
    # The cells of formulas.xls (make_xls.py) sheet by sheet, as Excel saves them in .xlsx:
    # formulas with their results, booleans and errors, shared and inline strings; the
    # dimension element is wrong, some rows and cells have no reference.
    strings = ('<si><t>Имя</t></si><si><t>X</t></si><si><r><t>Фл</t></r><r><rPr><b/></rPr><t>аг</t></r></si>'
               '<si><t>Ошибка</t></si><si><t>Пусто</t><rPh sb="0" eb="1"><t>ふり</t></rPh></si><si><t>Гамма</t></si>')
    s = lambda ref, i: '<c r="%s" t="s"><v>%d</v></c>' % (ref, i)
    f = lambda ref, t, formula, v: '<c r="%s"%s><f>%s</f><v>%s</v></c>' % (ref, ' t="%s"' % t if t else '', formula, v)
    rows = [
        '<row r="1">' + s('A1', 0) + f('B1', 'str', '"Сум"&amp;"ма"', 'Сумма') + s('C1', 1) + s('D1', 2) + s('E1', 3) + s('F1', 4) + '</row>',
        '<row r="2">' + f('A2', 'str', '"Аль"&amp;"фа"', 'Альфа') + f('B2', None, 'C2*2.5', '2.5') + '<c r="C2"><v>1</v></c>'
        + f('D2', 'b', 'C2&gt;1', '0') + f('E2', 'e', '1/(C2-1)', '#DIV/0!') + f('F2', 'str', '""', '') + '</row>',
        '<row>' + '<c t="inlineStr"><is><t>Бета</t></is></c>' + f(None, None, 'C3*2.5', '5') + '<c><v>2</v></c>'
        + f(None, 'b', 'C3&gt;1', '1') + f(None, None, '1/(C3-1)', '1E+300') + f(None, 'str', '"Total"', 'Total') + '</row>',
        '<row r="4">' + s('A4', 5) + f('B4', None, 'C4*2.5', '7.5') + '<c r="C4" s="0"><v>3</v></c>'
        + f('D4', 'b', 'C4&gt;1', '1') + f('E4', 'e', '1/(C4-1)', '#NULL!')
        + '<c r="F4" t="str"><f t="shared" ref="F4:F4" si="0">"об"&amp;"щая"</f><v>общая</v></c>' + '</row>',
        '<row r="5"><c r="A5" t="b"><v>1</v></c><c r="B5" t="e"><v>#DIV/0!</v></c>'
        '<c r="C5" t="b"><v>0</v></c><c r="D5" t="e"><v>#NULL!</v></c><c r="G5" s="0"/></row>',
        '<row r="6">' + f('H6', None, '-C2*3.75', '-3.75') + '</row>',
    ]
    sheet1 = sheet_xml(''.join(rows).replace(' r="None"', ''), dimension='A1:B2')
    sheet2 = sheet_xml('<row r="3">' + f('C3', None, '2+5', '7') + '</row><row r="6">'
                       + f('E6', 'str', '"после"&amp;"дняя"', 'последняя') + '</row>')
    write_zip(path, xlsx_parts(sheet1, sheet2, strings, first_is_second_file=True))


def one_sheet_xlsx(path, body, strings='', dimension=None, compression=zipfile.ZIP_DEFLATED):
    write_zip(path, xlsx_parts(sheet_xml(body, dimension), None, strings), compression)


def bomb_member(path, name, head, unit, tail, inflated):
    """An .xlsx whose member `name` inflates to about `inflated` bytes of one repeated element."""
    members = [m for m in xlsx_parts(sheet_xml(''), None, '') if m[0] != name]
    block = (unit * max(1, (1 << 16) // len(unit))).encode()
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for n, d in members:
            z.writestr(n, d)
        with z.open(name, 'w', force_zip64=True) as f:
            f.write(head.encode())
            for _ in range(max(1, inflated // len(block))):
                f.write(block)
            f.write(tail.encode())


def flag_encrypted(src, dst):
    """Sets the 'encrypted' flag of every member (local and central headers)."""
    b = bytearray(open(src, 'rb').read())
    for sig, at in ((b'PK\x03\x04', 6), (b'PK\x01\x02', 8)):
        p = b.find(sig)
        while p >= 0:
            b[p + at] |= 1
            p = b.find(sig, p + 4)
    open(dst, 'wb').write(bytes(b))


def hostile(out):
    os.makedirs(out, exist_ok=True)
    p = lambda n: os.path.join(out, n)
    good = open(os.path.join(os.path.dirname(out), 'same.xlsx'), 'rb').read()
    good_ods = open(os.path.join(os.path.dirname(out), 'same.ods'), 'rb').read()
    open(p('truncated.xlsx'), 'wb').write(good[:len(good) // 2])
    open(p('truncated.ods'), 'wb').write(good_ods[:len(good_ods) - 100])
    open(p('empty.xlsx'), 'wb').write(b'')
    open(p('binary.xlsx'), 'wb').write(bytes(range(256)) * 8)
    # A sheet and a shared string table that inflate about a thousand times.
    bomb_member(p('bomb.xlsx'), 'xl/worksheets/sheet1.xml', '<?xml version="1.0"?><worksheet %s><sheetData>' % NS,
                '<row><c t="inlineStr"><is><t>x</t></is></c></row>', '</sheetData></worksheet>', 48 << 20)
    bomb_member(p('bomb-strings.xlsx'), 'xl/sharedStrings.xml', '<?xml version="1.0"?><sst %s>' % NS,
                '<si><t>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</t></si>', '</sst>', 48 << 20)
    laughs = ('<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">'
              + ''.join('<!ENTITY lol%d "%s">' % (i, ('&lol%d;' % (i - 1) if i else '&lol;') * 10) for i in range(9))
              + ']><worksheet %s><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol8;</t></is></c></row></sheetData></worksheet>' % NS)
    write_zip(p('entities.xlsx'), [m if m[0] != 'xl/worksheets/sheet1.xml' else (m[0], laughs) for m in xlsx_parts(sheet_xml(''))])
    external = ('<?xml version="1.0"?><!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]>'
                '<worksheet %s><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&e;</t></is></c></row></sheetData></worksheet>' % NS)
    write_zip(p('external-entity.xlsx'), [m if m[0] != 'xl/worksheets/sheet1.xml' else (m[0], external) for m in xlsx_parts(sheet_xml(''))])
    deep = sheet_xml('<row r="1"><c r="A1"><v>1</v></c></row>' + '<x>' * 100000 + '</x>' * 100000)
    write_zip(p('deep.xlsx'), [m if m[0] != 'xl/worksheets/sheet1.xml' else (m[0], deep) for m in xlsx_parts(sheet_xml(''))])
    one_sheet_xlsx(p('huge-range.xlsx'), '<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>2</v></c></row>')
    one_sheet_xlsx(p('past-last-column.xlsx'), '<row r="1"><c r="AAAAA1"><v>1</v></c></row>')
    one_sheet_xlsx(p('bad-string-index.xlsx'), '<row r="1"><c r="A1" t="s"><v>7</v></c></row>', '<si><t>a</t></si>')
    one_sheet_xlsx(p('bad-number.xlsx'), '<row r="1"><c r="A1"><v>1,5</v></c></row>')
    one_sheet_xlsx(p('unclosed.xlsx'), '<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2">')
    write_zip(p('no-sheets.xlsx'), [m if m[0] != 'xl/workbook.xml' else (m[0], workbook_xml([])) for m in xlsx_parts(sheet_xml(''))])
    write_zip(p('no-workbook.xlsx'), [m for m in xlsx_parts(sheet_xml('')) if m[0] != 'xl/workbook.xml'])
    flag_encrypted(os.path.join(os.path.dirname(out), 'same.xlsx'), p('encrypted.xlsx'))
    # An .ods whose content is encrypted (as LibreOffice saves with a password).
    with zipfile.ZipFile(io.BytesIO(good_ods)) as z:
        members = [(i.filename, z.read(i.filename)) for i in z.infolist()]
    manifest = ('<?xml version="1.0"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml">'
                '<manifest:encryption-data manifest:checksum-type="SHA1" manifest:checksum="x"/></manifest:file-entry></manifest:manifest>')
    write_zip(p('encrypted.ods'), [(n, manifest.encode() if n == 'META-INF/manifest.xml' else d) for n, d in members], zipfile.ZIP_STORED)
    # Repeated cells past the budget: a million rows of 16384 filled cells.
    content = ('<?xml version="1.0"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
               'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">'
               '<office:body><office:spreadsheet><table:table table:name="T">%s</table:table></office:spreadsheet></office:body></office:document-content>')
    rep = ('<table:table-row table:number-rows-repeated="1000000"><table:table-cell table:number-columns-repeated="16384" '
           'office:value-type="float" office:value="1"/></table:table-row>')
    ods_members = lambda c: [('mimetype', 'application/vnd.oasis.opendocument.spreadsheet'), ('content.xml', c)]
    write_zip(p('repeated.ods'), ods_members(content % rep), zipfile.ZIP_STORED)
    write_zip(p('no-table.ods'), ods_members(content.replace('<table:table table:name="T">%s</table:table>', '')))
    write_zip(p('ods-entities.ods'), ods_members('<?xml version="1.0"?><!DOCTYPE a [<!ENTITY a "aaaa">]>' + (content % '')[len('<?xml version="1.0"?>'):]))
    write_zip(p('ods-bad-date.ods'), ods_members(content % '<table:table-row><table:table-cell office:value-type="date" office:date-value="вчера"/></table:table-row>'))
    # CSV: too many columns on one line.
    open(p('wide.csv'), 'w').write(','.join(['1'] * 20000) + '\n')
    # An .ods renamed as .xlsx and a CSV renamed as .xlsx: read by their content.
    open(p('ods-named.xlsx'), 'wb').write(good_ods)
    open(p('csv-named.xlsx'), 'wb').write(open(os.path.join(os.path.dirname(out), 'same.csv'), 'rb').read())


# --- Excel 2.1, 3.0 and 4.0 worksheets ------------------------------------------------------

def rec(t, d):
    return struct.pack('<HH', t, len(d)) + d


def legacy(path, version, date1904=False, dimension=True):
    """A worksheet with a header, texts, numbers, integers and dates, as Excel 2.1/3.0/4.0 save one."""
    bof = {2: 0x0009, 3: 0x0209, 4: 0x0409}[version]
    out = rec(bof, struct.pack('<HH', 0x0002 if version == 2 else 0x0300, 0x0010) + (b'' if version == 2 else b'\x00\x00'))
    out += rec(0x0042, struct.pack('<H', 1251))
    out += rec(0x0022, struct.pack('<H', 1 if date1904 else 0))
    formats = ['General', '0.00', 'DD.MM.YYYY', 'hh:mm:ss', 'DD.MM.YYYY hh:mm']
    for i, f in enumerate(formats):
        b = f.encode('cp1251')
        out += rec(0x001E, bytes([len(b)]) + b) if version < 4 else rec(0x041E, struct.pack('<HB', i, len(b)) + b)
    # XF 0 general, 1 date, 2 time, 3 date-time.
    for fmt in (0, 2, 3, 4):
        if version == 2:
            out += rec(0x0043, bytes([0, 0, fmt, 0]))
        else:
            out += rec(0x0243 if version == 3 else 0x0443, bytes([0, fmt]) + bytes(10))
    rows = [('Имя', 'X', 'N', 'Дата'),
            ('Альфа', 2.5, 1, D(2024, 2, 29)),
            ('Бета', -0.125, -3, D(2004, 1, 1)),
            ('Гамма', 1e10, 30000, DT(1999, 12, 31, 18, 0, 0))]
    if dimension:
        dim = struct.pack('<HHHH', 0, len(rows) + 1, 0, 4)  # with the boolean row below
        out += rec(0x0000 if version == 2 else 0x0200, dim)
    epoch = DT(1904, 1, 1) if date1904 else DT(1899, 12, 31)
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            xf = 0
            if isinstance(v, (D, DT)):
                d = v if isinstance(v, DT) else DT(v.year, v.month, v.day)
                serial = (d - epoch).total_seconds() / 86400
                if not date1904 and serial >= 60:
                    serial += 1  # the 1900 system counts 29 February 1900
                xf, v = (3 if isinstance(row[c], DT) else 1), serial
            if isinstance(v, str):
                b = v.encode('cp1251')
                if version == 2:
                    out += rec(0x0004, struct.pack('<HH', r, c) + bytes([xf, 0, 0, len(b)]) + b)
                else:
                    out += rec(0x0204, struct.pack('<HHHH', r, c, xf, len(b)) + b)
            elif isinstance(v, int) and version == 2 and v >= 0:
                out += rec(0x0002, struct.pack('<HH', r, c) + bytes([xf, 0, 0]) + struct.pack('<H', v))
            elif isinstance(v, int) and version > 2:
                out += rec(0x027E, struct.pack('<HHHi', r, c, xf, (v << 2) | 2))
            elif version == 2:
                out += rec(0x0003, struct.pack('<HH', r, c) + bytes([xf, 0, 0]) + struct.pack('<d', v))
            else:
                out += rec(0x0203, struct.pack('<HHH', r, c, xf) + struct.pack('<d', v))
    # A boolean cell below the table.
    if version == 2:
        out += rec(0x0005, struct.pack('<HH', 4, 0) + bytes([0, 0, 0, 1, 0]))
    else:
        out += rec(0x0205, struct.pack('<HHHBB', 4, 0, 0, 1, 0))
    out += rec(0x000A, b'')
    open(path, 'wb').write(out)


def legacy_hostile(out):
    p = lambda n: os.path.join(out, n)
    good = open(os.path.join(os.path.dirname(out), 'biff3.xls'), 'rb').read()
    recs, q = [], 0
    while q + 4 <= len(good):
        t, n = struct.unpack_from('<HH', good, q)
        recs.append((q, t, n))
        q += 4 + n
    def patched(name, fn):
        b = bytearray(good)
        fn(b)
        open(p(name), 'wb').write(bytes(b))
    label = next(r for r in recs if r[1] == 0x0204)
    patched('biff3-label-length.xls', lambda b: b.__setitem__(slice(label[0] + 10, label[0] + 12), struct.pack('<H', 60000)))
    dim = next(r for r in recs if r[1] == 0x0200)
    patched('biff3-dimension.xls', lambda b: b.__setitem__(slice(dim[0] + 10, dim[0] + 12), struct.pack('<H', 40000)))
    patched('biff3-cell-outside.xls', lambda b: b.__setitem__(slice(dim[0] + 6, dim[0] + 8), struct.pack('<H', 1)))
    patched('biff3-no-eof.xls', lambda b: b.__delitem__(slice(len(b) - 4, len(b))))
    num = next(r for r in recs if r[1] == 0x0203 and struct.unpack_from('<H', good, r[0] + 8)[0] == 3)
    patched('biff3-date-far.xls', lambda b: b.__setitem__(slice(num[0] + 10, num[0] + 18), struct.pack('<d', 1e12)))
    patched('biff3-record-size.xls', lambda b: b.__setitem__(slice(label[0] + 2, label[0] + 4), struct.pack('<H', 9000)))
    open(p('biff4w.xls'), 'wb').write(good[:recs[1][0]] + rec(0x008E, b'\0' * 4) + good[recs[1][0]:])


def grid(rows, cols, path):
    if path.endswith('.csv'):
        with open(path, 'w') as f:
            f.write(','.join('P%d' % (c + 1) for c in range(cols)) + '\n')
            for r in range(1, rows + 1):
                f.write(','.join('%g' % ((r * 31 + c * 17) % 1000 + 0.25) for c in range(cols)) + '\n')
        return
    import openpyxl
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet('Grid')
    ws.append(['P%d' % (c + 1) for c in range(cols)])
    for r in range(1, rows + 1):
        ws.append([(r * 31 + c * 17) % 1000 + 0.25 for c in range(cols)])
    wb.save(path)


def main(argv):
    if len(argv) == 5 and argv[1] == '--grid':
        grid(int(argv[2]), int(argv[3]), argv[4])
        return 0
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda n: os.path.join(out, n)
    if len(argv) == 3 and argv[2] == '--bomb':
        # A large bomb for measuring the reader's peak memory: 4 GiB inflated.
        bomb_member(p('bomb-4g.xlsx'), 'xl/worksheets/sheet1.xml', '<?xml version="1.0"?><worksheet %s><sheetData>' % NS,
                    '<row><c><v>1</v></c></row>', '</sheetData></worksheet>', 4 << 30)
        return 0
    write_xls(p('same.xls'))
    write_xlsx(p('same.xlsx'))
    write_xlsx(p('same-1904.xlsx'), epoch1904=True)
    write_ods(p('same.ods'))
    write_csv(p('same.csv'))
    write_csv(p('same-bom.csv'), delim='\t', bom=True)
    write_csv(p('same-ru.csv'), delim=';', decimal=',', encoding='cp1251')
    formulas_xlsx(p('formulas.xlsx'))
    legacy(p('biff2.xls'), 2)
    legacy(p('biff3.xls'), 3, date1904=True)
    legacy(p('biff4.xls'), 4)
    legacy(p('biff2-nodim.xls'), 2, dimension=False)
    hostile(p('bad'))
    legacy_hostile(p('bad'))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
