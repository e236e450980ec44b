// An EHR's HL7 v2 receiver for the tests: node-hl7-server (which we did not write) listens for MLLP,
// over TLS when given a key and certificate, and acknowledges each message with AA. A few lines
// here keep what it takes, keyed by MSH-10, as hl7_receiver.py does.
//
//   node node_receiver.js --port N --store DIR [--key K --cert C [--ca A]]
//
// With --ca, a client must show a certificate that authority signed (mutual TLS). Writes
// DIR/listening once it listens; logs "MSH-10 AA" to DIR/received.log and keeps DIR/<MSH-10>.hl7.
const fs = require('fs')
const path = require('path')
const { Server } = require('node-hl7-server')

const option = (name) => {
  const at = process.argv.indexOf(name)
  return at < 0 ? undefined : process.argv[at + 1]
}
const store = option('--store')
const tls = option('--key')
  ? {
      key: fs.readFileSync(option('--key')),
      cert: fs.readFileSync(option('--cert')),
      ca: option('--ca') ? fs.readFileSync(option('--ca')) : undefined,
      requestCert: Boolean(option('--ca')),
    }
  : undefined
const server = new Server({ bindAddress: '127.0.0.1', tls })
const inbound = server.createInbound(
  { port: Number(option('--port')), encoding: 'utf-8' },
  async (req, res) => {
    const message = req.getMessage()
    const key = message.get('MSH.10').toString()
    fs.appendFileSync(path.join(store, 'received.log'), `${key} AA\n`)
    const kept = path.join(store, `${key}.hl7`)
    if (!fs.existsSync(kept)) fs.writeFileSync(kept, message.toString())
    await res.sendResponse('AA')
  })
inbound.on('listen', () => fs.writeFileSync(path.join(store, 'listening'), ''))
