#!/usr/bin/python3
# An EHR's HL7 v2 receiver for the tests: Debian's python3-hl7 (which we did not write) listens for
# MLLP on a loopback port, parses each message and makes its acknowledgement. A few lines here keep
# what it takes, keyed by MSH-10 as a receiver that honours the key does, and answer as told, so
# that a test can see what arrived, in which order and how often.
#
#   hl7_receiver.py --port-file FILE --store DIR [--port N] [--answers AR,AE,AA...]
#                   [--wrong-ack | --foreign-ack] [--die-after-bytes N]
#
# The port it listens on (N, or one the system chooses) is written to FILE once it listens. Each message is logged in arrival
# order to DIR/received.log ("MSH-10 answer") and kept as DIR/<MSH-10>.hl7 the first time its key
# arrives. --answers gives the codes of the first answers (AA for the rest); AE and AR carry an ERR
# segment with the receiver's words. Two more take the message and then fail as receivers do:
# CLOSE closes the connection instead of answering; FREEZE keeps the message and answers AA only
# after --freeze-seconds, long after the sender gave up waiting and sent it again. --wrong-ack answers every message of a connection but its
# first with the first one's MSA-2, as some receivers do on a kept-open connection; --foreign-ack
# answers every message with an MSA-2 of no message sent. --die-after-bytes ends the process the
# moment it has read N bytes of its first connection, in the middle of a frame.
import argparse
import asyncio
import os

import hl7
from hl7.mllp import start_hl7_server

arguments = argparse.ArgumentParser()
arguments.add_argument("--port-file", required=True)
arguments.add_argument("--store", required=True)
arguments.add_argument("--port", type=int, default=0)
arguments.add_argument("--answers", default="")
arguments.add_argument("--wrong-ack", action="store_true")
arguments.add_argument("--foreign-ack", action="store_true")
arguments.add_argument("--freeze-seconds", type=float, default=10)
arguments.add_argument("--die-after-bytes", type=int, default=0)
options = arguments.parse_args()
answers = [code for code in options.answers.split(",") if code]
received = 0


def keep(control_id, message):
    kept = os.path.join(options.store, control_id + ".hl7")
    if not os.path.exists(kept):
        with open(kept, "w", encoding="utf-8", newline="") as out:
            out.write(str(message))


def answer_to(message, connection):
    global received
    control_id = str(message.segment("MSH")[10])
    code = answers[received] if received < len(answers) else "AA"
    received += 1
    with open(os.path.join(options.store, "received.log"), "a", encoding="utf-8") as log:
        log.write(f"{control_id} {code}\n")
    if code in ("AA", "CA", "CLOSE"):
        keep(control_id, message)
    if code in ("CLOSE", "FREEZE"):
        return code
    connection.setdefault("first", control_id)
    acknowledged = connection["first"] if options.wrong_ack else control_id
    if options.foreign_ack:
        acknowledged = "NOT-" + control_id
    ack = str(message.create_ack(code, message_id=f"ACK{received}"))
    ack = ack.replace(f"|{code}|{control_id}", f"|{code}|{acknowledged}", 1)
    if code in ("AE", "AR"):
        ack += "\rERR|||207^Application internal error^HL70357|E||||PID-3 is not known here"
    return ack


async def take(reader, writer):
    connection = {}
    if options.die_after_bytes:
        await reader.readexactly(options.die_after_bytes)
        os._exit(1)
    try:
        while not writer.is_closing():
            message = await reader.readmessage()
            answer = answer_to(message, connection)
            if answer == "CLOSE":
                break
            if answer == "FREEZE":
                # Processed late: by then the sender has sent it again.
                await asyncio.sleep(options.freeze_seconds)
                keep(str(message.segment("MSH")[10]), message)
                answer = str(message.create_ack("AA"))
            writer.writemessage(hl7.parse(answer))
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    finally:
        writer.close()


async def main():
    async with await start_hl7_server(
        take, host="127.0.0.1", port=options.port, encoding="utf-8"
    ) as server:
        port = server.sockets[0].getsockname()[1]
        with open(options.port_file + ".part", "w") as out:
            out.write(str(port))
        os.rename(options.port_file + ".part", options.port_file)
        await server.serve_forever()


asyncio.run(main())
