#!/usr/bin/python3
# Reads an HL7 v2 message with Debian's python3-hl7 (which we did not write) and prints the value
# of each field path given, unescaped, one per line: "PID.F3.R1.C1", "OBX2.F5.R1.C2". A path the
# message does not reach prints as "<none>". With --count SEGMENT, prints how many it has.
#   hl7_read.py MESSAGE_FILE PATH...
import sys

import hl7

with open(sys.argv[1], encoding="utf-8", newline="") as source:
    message = hl7.parse(source.read())
arguments = sys.argv[2:]
while arguments:
    path = arguments.pop(0)
    if path == "--count":
        print(len(message.segments(arguments.pop(0))))
        continue
    try:
        print(message[path])
    except (IndexError, KeyError):
        print("<none>")
