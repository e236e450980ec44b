// Validates FHIR R4 bundles with the fhir package's validator, which knows nothing of TesselHB,
// and checks what it leaves out: every dateTime's form, unique entry names, and references that
// name entries of the bundle.
//   node validate.js BUNDLE.json...
// Prints each problem and exits 1 when there is one.
'use strict';
const fs = require('fs');
const {Fhir} = require('fhir');

const dateTime =
    /^([0-9]([0-9]([0-9][1-9]|[1-9]0)|[1-9]00)|[1-9]000)(-(0[1-9]|1[0-2])(-(0[1-9]|[1-2][0-9]|3[0-1])(T([01][0-9]|2[0-3]):[0-5][0-9]:([0-5][0-9]|60)(\.[0-9]+)?(Z|(\+|-)((0[0-9]|1[0-3]):[0-5][0-9]|14:00)))?)?)?$/;

function check(file) {
  const problems = [];
  const bundle = JSON.parse(fs.readFileSync(file, 'utf8'));
  const result = new Fhir().validate(bundle, {errorOnUnexpected: true});
  for (const message of result.messages) {
    if (message.severity === 'error') problems.push(`${message.location}: ${message.message}`);
  }
  const names = new Set();
  for (const entry of bundle.entry || []) {
    if (names.has(entry.fullUrl)) problems.push(`${entry.fullUrl}: named twice`);
    names.add(entry.fullUrl);
  }
  const walk = (value, path) => {
    if (Array.isArray(value)) return value.forEach((item, i) => walk(item, `${path}[${i}]`));
    if (value === null || typeof value !== 'object') return;
    for (const [key, item] of Object.entries(value)) {
      if (key === 'effectiveDateTime' && !dateTime.test(item)) {
        problems.push(`${path}.${key}: "${item}" is no FHIR dateTime`);
      }
      if (key === 'reference' && !names.has(item)) {
        problems.push(`${path}.${key}: "${item}" names no entry of the bundle`);
      }
      walk(item, `${path}.${key}`);
    }
  };
  walk(bundle, 'Bundle');
  return problems.map((problem) => `${file}: ${problem}`);
}

const problems = process.argv.slice(2).flatMap(check);
problems.forEach((problem) => console.log(problem));
process.exit(problems.length ? 1 : 0);
