// The run-time stop's walk of the call stack in the browser and under node:
// the WebAssembly frames of the engine's own stack trace, innermost first,
// as "at NAME (URL:wasm-function[N]:0xOFFSET)" or without the name; the
// name is as the module's name section has it, already demangled.
Module.torvaneStack = function (offsets, names, max, nameBytes) {
  // The engine keeps ten frames unless told more; the walk's JavaScript
  // frames between the game's are counted too.
  var limit = Error.stackTraceLimit;
  Error.stackTraceLimit = 4 * max;
  var lines = String(new Error().stack).split('\n');
  Error.stackTraceLimit = limit;
  var frame = /^\s*at (?:(.*) \()?\S*:wasm-function\[\d+\]:0x([0-9a-f]+)\)?\s*$/;
  var n = 0;
  for (var i = 0; i < lines.length && n < max; ++i) {
    var m = frame.exec(lines[i]);
    if (!m) continue;
    HEAPU32[(offsets >> 2) + n] = parseInt(m[2], 16);
    var name = m[1] || '';
    var at = names + n * nameBytes;
    var k = 0;
    for (; k < name.length && k < nameBytes - 1; ++k) HEAPU8[at + k] = name.charCodeAt(k) & 0xff;
    HEAPU8[at + k] = 0;
    ++n;
  }
  return n;
};
