#!/usr/bin/python3
"""Writes the two sample sources shipped with the program, from data generated here.

    make_samples.py [OUTDIR]      (default: the folder of this script)

vantorix-sample.xls  sheet "Образцы": 120 samples of three sorts, five measurements each,
                     drawn from three normal distributions with a fixed seed (python3-xlwt).
vantorix-sample.fdb  Firebird 3 database, table MEASUREMENTS: daily readings of eight weather
                     stations in three regions over 60 days of 2004, generated with a fixed
                     seed (isql-fb on the embedded engine).

The data are the same on every run (the database file carries its own creation stamps).
"""
import datetime
import math
import os
import random
import subprocess
import sys
import tempfile

import xlwt


def workbook(path):
    rnd = random.Random(2004)
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('Образцы')
    header = ['Образец', 'Длина', 'Ширина', 'Высота', 'Масса', 'Твёрдость']
    for c, h in enumerate(header):
        ws.write(0, c, h)
    # Centre and spread of each sort; mass follows the volume, hardness the sort.
    sorts = [
        ('А', (52.0, 34.0, 14.0), (3.0, 2.5, 1.5), 2.1),
        ('Б', (61.0, 27.0, 43.0), (4.0, 2.0, 3.5), 4.6),
        ('В', (68.0, 30.0, 56.0), (5.0, 2.5, 4.0), 6.3),
    ]
    row = 1
    for name, centre, spread, hardness in sorts:
        for k in range(40):
            length, width, height = (rnd.gauss(m, s) for m, s in zip(centre, spread))
            mass = length * width * height * 0.0011 * rnd.gauss(1.0, 0.05)
            hard = rnd.gauss(hardness, 0.35)
            values = [length, width, height, mass, hard]
            ws.write(row, 0, '%s-%02d' % (name, k + 1))
            for c, v in enumerate(values, start=1):
                ws.write(row, c, round(v, 2))
            row += 1
    wb.save(path)


def database_sql(path):
    rnd = random.Random(1899)
    stations = [
        ('Архангельск', 'Север', 64.5), ('Мурманск', 'Север', 69.0),
        ('Сыктывкар', 'Север', 61.7), ('Москва', 'Центр', 55.8),
        ('Тверь', 'Центр', 56.9), ('Калуга', 'Центр', 54.5),
        ('Краснодар', 'Юг', 45.0), ('Астрахань', 'Юг', 46.3),
    ]
    lines = [
        "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 4096 "
        "DEFAULT CHARACTER SET UTF8;" % path.replace("'", "''"),
        'CREATE TABLE MEASUREMENTS (STATION VARCHAR(40) NOT NULL, REGION VARCHAR(20), '
        'MDATE DATE NOT NULL, TEMPERATURE DOUBLE PRECISION, PRESSURE NUMERIC(6,1), '
        'HUMIDITY INTEGER, WIND SMALLINT, PRECIPITATION FLOAT);',
        'COMMIT;',
    ]
    start = datetime.date(2004, 1, 1)
    for name, region, lat in stations:
        for d in range(60):
            day = start + datetime.timedelta(days=d)
            season = 6.0 * math.sin((d - 20) / 60.0 * math.pi)
            temp = 25.0 - 0.62 * lat + season + rnd.gauss(0, 3.0)
            pressure = rnd.gauss(1013.0 - (lat - 55.0) * 0.4, 6.0)
            humidity = max(20, min(100, int(round(rnd.gauss(85 - 0.8 * (temp + 10), 7)))))
            wind = max(0, int(round(rnd.gauss(4 + (lat - 45) * 0.08, 2))))
            precip = max(0.0, rnd.gauss(1.2, 1.5))
            lines.append(
                "INSERT INTO MEASUREMENTS VALUES ('%s', '%s', '%s', %.2f, %.1f, %d, %d, %.2f);"
                % (name, region, day.isoformat(), temp, pressure, humidity, wind, precip))
    lines.append('COMMIT;')
    return '\n'.join(lines) + '\n'


def database(path):
    if os.path.exists(path):
        os.remove(path)
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, 'sample.sql')
        with open(script, 'w', encoding='utf-8') as f:
            f.write(database_sql(path))
        env = dict(os.environ, FIREBIRD_LOCK=os.path.join(tmp, 'lock'))
        subprocess.run(['isql-fb', '-q', '-ch', 'UTF8', '-i', script], check=True, env=env)
    os.chmod(path, 0o644)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    workbook(os.path.join(out, 'vantorix-sample.xls'))
    database(os.path.abspath(os.path.join(out, 'vantorix-sample.fdb')))


if __name__ == '__main__':
    main()
