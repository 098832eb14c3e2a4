// Runs a WASI program (wasm32-wasi) under node, with its arguments and the
// current directory, and exits with the program's status:
//   node --experimental-wasi-unstable-preview1 --no-warnings wasi-run.js prog.wasm [args...]
// (the option is needed by node 18, which Debian ships, and accepted by later
// versions).
'use strict';
const fs = require('fs');
const { WASI } = require('wasi');

const file = process.argv[2];
if (!file) {
  process.stderr.write('usage: wasi-run.js program.wasm [arguments...]\n');
  process.exit(2);
}
const wasi = new WASI({
  version: 'preview1',
  args: process.argv.slice(2),
  env: {},
  preopens: { '.': '.' },
  returnOnExit: true,
});
const instance = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(file)),
                                          { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
