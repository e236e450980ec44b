#!/usr/bin/env python3
"""Adds user texts to the three language files.

Reads lines "english<TAB>german<TAB>chinese" from standard input and appends each text not yet in
a file to its context; the English file marks its entries unfinished, so English stays the source.
"""
import sys
from pathlib import Path
from xml.sax.saxutils import escape

I18N = Path(__file__).resolve().parents[2] / "i18n"
FILES = {"de": 1, "zh_CN": 2, "en": 0}


def main():
    rows = [line.rstrip("\n").split("\t") for line in sys.stdin if line.strip()]
    for suffix, column in FILES.items():
        path = I18N / f"TesselHB_{suffix}.ts"
        text = path.read_text(encoding="utf-8")
        added = []
        for row in rows:
            source = escape(row[0], {'"': "&quot;"})
            if f"<source>{source}</source>" in text:
                continue
            if suffix == "en":
                translation = '<translation type="unfinished"></translation>'
            else:
                translation = f"<translation>{escape(row[column])}</translation>"
            added.append(f"    <message>\n        <source>{source}</source>\n"
                         f"        {translation}\n    </message>\n")
        text = text.replace("</context>", "".join(added) + "</context>", 1)
        path.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
