#!/usr/bin/python3
"""Prints every cell of a workbook's sheet as openpyxl reads it, one per line:

row TAB column TAB data type TAB number format TAB bold (0/1) TAB the value's UTF-8 bytes in hex

The value is unescaped as spreadsheet programs do ("_xHHHH_" is the character HHHH), with
openpyxl's own helper for it. A first line "dimension TAB <ref>" gives the sheet's extent.
"""
import sys

import openpyxl
from openpyxl.utils.escape import unescape

path, sheet = sys.argv[1], sys.argv[2]
# Opened as a file object: openpyxl judges a name by its extension, and exports may have none.
with open(path, "rb") as file:
    worksheet = openpyxl.load_workbook(file)[sheet]
print(f"dimension\t{worksheet.calculate_dimension()}")
for row in worksheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        value = unescape(cell.value) if isinstance(cell.value, str) else str(cell.value)
        print(f"{cell.row}\t{cell.column}\t{cell.data_type}\t{cell.number_format}\t"
              f"{int(bool(cell.font.b))}\t{value.encode('utf-8').hex()}")
