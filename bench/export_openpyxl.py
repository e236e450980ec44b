#!/usr/bin/python3
"""openpyxl filling the template with the rows export_bench writes; prints seconds and peak KiB.

export_openpyxl.py <template> <out> <rows>
"""
import resource
import sys
import time

import openpyxl

template, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
start = time.perf_counter()
workbook = openpyxl.load_workbook(template)
sheet = workbook["Sheet1"]
for i in range(count):
    row = [f"LP-{i:06d}", "D-M-Y", "05-03-26", "09:41", "5.17mmol/L", "1.32mmol/L",
           "1.45mmol/L", "3.19mmol/L", "3.9", "2.1"]
    for column, text in enumerate(row, start=1):
        cell = sheet.cell(row=i + 2, column=column, value=text)
        cell.data_type = "s"
workbook.save(out)
print(f"{time.perf_counter() - start:.4f} {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}")
