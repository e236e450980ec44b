#!/usr/bin/python3
"""Reads a CSV file as its users do and prints the rows as JSON, each a list of [type, text] cells.

  read_csv.py python FILE      Python's csv module; every cell has the type "s"
  read_csv.py calc-text FILE   LibreOffice Calc with every column imported as text
  read_csv.py calc FILE        LibreOffice Calc with its standard column type, which evaluates
                               formulas and reads numbers and times

For Calc the file is converted to a workbook (UTF-8, comma-separated, quoted with ") and read
with openpyxl; the type is openpyxl's ("s" text, "n" number, "d" date or time, "f" formula).
"""
import csv
import json
import pathlib
import subprocess
import sys
import tempfile

import openpyxl


def read_with_python(path):
    with open(path, newline="", encoding="utf-8") as file:
        return [[["s", cell] for cell in row] for row in csv.reader(file)]


def read_with_calc(path, as_text):
    options = "44,34,76,1"
    if as_text:
        options += "," + "/".join(f"{column}/2" for column in range(1, 41))
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless",
                        f"--infilter=CSV:{options}", "--convert-to", "xlsx", "--outdir", work,
                        path], check=True, capture_output=True, timeout=180)
        book = openpyxl.load_workbook(pathlib.Path(work) / (pathlib.Path(path).stem + ".xlsx"))
        rows = []
        for row in book.active.iter_rows():
            cells = [[cell.data_type, "" if cell.value is None else str(cell.value)]
                     for cell in row]
            while cells and cells[-1][1] == "":
                cells.pop()
            rows.append(cells)
        return rows


mode, path = sys.argv[1], sys.argv[2]
if mode == "python":
    rows = read_with_python(path)
else:
    rows = read_with_calc(path, mode == "calc-text")
print(json.dumps(rows))
