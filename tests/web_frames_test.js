// The run-time stop's frames as each browser engine writes its stack trace,
// read by the page's walk (src/screen/web/stack.js), and the routines' names
// and starts read from the built module:
//     node web_frames_test.js STACK_JS MODULE_WASM
'use strict';
const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

const [stackJs, wasmFile] = process.argv.slice(2);
const Module = {};
vm.runInNewContext(fs.readFileSync(stackJs, 'utf8'), { Module, WebAssembly, TextDecoder });

const ROUTINES = { names: [], starts: [] };
ROUTINES.names[162] = 'LOADGAME()';
ROUTINES.starts[162] = 0x824d;
ROUTINES.names[107] = 'raise_stop_at(int, bool, void*)';
ROUTINES.starts[107] = 0x49c0;
const URL = 'http://127.0.0.1:8000/torvane.wasm';

// One frame of each engine's form: with the module's routines known (the
// page), and without (the engine's name, or nothing).
const cases = [
  ['V8, named', '    at LOADGAME() (' + URL + ':wasm-function[162]:0x85cd)',
   { address: 0x85cd, name: 'LOADGAME()' }, { address: 0x85cd, name: 'LOADGAME()' }],
  ['V8, unnamed', '    at ' + URL + ':wasm-function[162]:0x85cd',
   { address: 0x85cd, name: 'LOADGAME()' }, { address: 0x85cd, name: '' }],
  ['V8, a name with blanks',
   '    at raise_stop_at(int, bool, void*) (' + URL + ':wasm-function[107]:0x49f2)',
   { address: 0x49f2, name: 'raise_stop_at(int, bool, void*)' },
   { address: 0x49f2, name: 'raise_stop_at(int, bool, void*)' }],
  ['SpiderMonkey', 'LOADGAME()@' + URL + ':wasm-function[162]:0x85cd',
   { address: 0x85cd, name: 'LOADGAME()' }, { address: 0x85cd, name: 'LOADGAME()' }],
  ['SpiderMonkey, a name with blanks',
   'raise_stop_at(int, bool, void*)@' + URL + ':wasm-function[107]:0x49f2',
   { address: 0x49f2, name: 'raise_stop_at(int, bool, void*)' },
   { address: 0x49f2, name: 'raise_stop_at(int, bool, void*)' }],
  ['JavaScriptCore', '162@<?>:wasm-function[162]',
   { address: 0x824d, name: 'LOADGAME()' }, { address: 0, name: '' }],
  ['JavaScriptCore, optimised', 'LOADGAME()@<?>:wasm-function[162]',
   { address: 0x824d, name: 'LOADGAME()' }, { address: 0, name: '' }],
];
// The frames as plain values of this realm (the walk runs in a context of its own).
const plain = (frames) => JSON.parse(JSON.stringify(frames));
for (const [engine, line, known, unknown] of cases) {
  assert.deepStrictEqual(plain(Module.torvaneFrames(line, ROUTINES)), [known], engine);
  assert.deepStrictEqual(plain(Module.torvaneFrames(line)), [unknown], engine + ', no module');
}

// JavaScript frames between the game's are no frames of the walk.
const firefox = [
  'engine_stack@http://127.0.0.1:8000/torvane.js:1:18520',
  'raise_stop_at(int, bool, void*)@' + URL + ':wasm-function[107]:0x49f2',
  'invoke_v@http://127.0.0.1:8000/torvane.js:1:33710',
  'LOADGAME()@' + URL + ':wasm-function[162]:0x85cd',
  '',
].join('\n');
const webkit = ['@', 'engine_stack@http://127.0.0.1:8000/torvane.js:1:18532',
                '107@<?>:wasm-function[107]', '@http://127.0.0.1:8000/torvane.js:1:26725',
                '162@<?>:wasm-function[162]'].join('\n');
const chromium = ['Error', '    at engine_stack (http://127.0.0.1:8000/torvane.js:1:18532)',
                  '    at raise_stop_at(int, bool, void*) (' + URL +
                      ':wasm-function[107]:0x49f2)',
                  '    at invoke_v (http://127.0.0.1:8000/torvane.js:1:33710)',
                  '    at LOADGAME() (' + URL + ':wasm-function[162]:0x85cd)'].join('\n');
for (const [engine, trace, addresses] of [['Chromium', chromium, [0x49f2, 0x85cd]],
                                          ['Firefox', firefox, [0x49f2, 0x85cd]],
                                          ['WebKit', webkit, [0x49c0, 0x824d]]]) {
  assert.deepStrictEqual(plain(Module.torvaneFrames(trace, ROUTINES)),
                         [{ address: addresses[0], name: 'raise_stop_at(int, bool, void*)' },
                          { address: addresses[1], name: 'LOADGAME()' }], engine + "'s trace");
}

// The built module: every routine of its own has a name and a start, in the
// order of its code, within the file.
const bytes = fs.readFileSync(wasmFile);
const routines = Module.torvaneRoutines(new WebAssembly.Module(bytes));
assert.ok(routines.names.includes('LOADGAME()'), 'LOADGAME among the names');
const indices = Object.keys(routines.starts).map(Number);
assert.ok(indices.length > 100, 'the starts of the routines: ' + indices.length);
let last = 8;
for (const index of indices) {
  assert.ok(routines.names[index], 'no name for the routine ' + index);
  assert.ok(routines.starts[index] > last && routines.starts[index] < bytes.length,
            'the start of ' + routines.names[index] + ': ' + routines.starts[index]);
  last = routines.starts[index];
}
console.log('web frames: passed');
