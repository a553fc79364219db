// The run-time stop's walk of the call stack in the browser and under node:
// the WebAssembly frames of the engine's own stack trace, innermost first.
// Every engine names a frame's routine by its index in the module; each
// writes the frame in a form of its own (the table below). A frame's
// address is the call's offset in torvane.wasm where the engine gives it,
// else the offset of its routine's code; its name is the routine's in the
// module's name section, or the engine's own where the module is not known.

// The engines' forms of a WebAssembly frame: the routine's index, then the
// call's offset where the engine gives one, and the engine's name of the
// routine where it gives one.
Module.torvaneFrameForms = [
  // V8 (Chromium, node): "    at NAME (URL:wasm-function[N]:0xOFFSET)",
  // or "    at URL:wasm-function[N]:0xOFFSET" without a name.
  { engine: 'V8', form: /^\s*at (?:(.*) \()?\S*:wasm-function\[(\d+)\]:0x([0-9a-f]+)\)?\s*$/,
    name: 1, index: 2, offset: 3 },
  // SpiderMonkey (Firefox): "NAME@URL:wasm-function[N]:0xOFFSET".
  { engine: 'SpiderMonkey', form: /^(.*)@\S*:wasm-function\[(\d+)\]:0x([0-9a-f]+)\s*$/,
    name: 1, index: 2, offset: 3 },
  // JavaScriptCore (WebKit): "N@<?>:wasm-function[N]", no offset; once
  // the routine runs optimised, "NAME@<?>:wasm-function[N]" at times.
  { engine: 'JavaScriptCore', form: /^.*@\S*:wasm-function\[(\d+)\]\s*$/, index: 1 }
];

// The routines of a compiled module, by index: their names from the name
// section and the offsets of their code from the section "torvane.starts"
// that the build appends (routine_starts.py). Either is empty where the
// module lacks it.
Module.torvaneRoutines = function (module) {
  var names = [], starts = [];
  var at = 0, bytes;
  function leb() {
    var value = 0, scale = 1, b;
    do {
      b = bytes[at++];
      value += (b & 0x7f) * scale;
      scale *= 128;
    } while (b & 0x80);
    return value;
  }
  var section = WebAssembly.Module.customSections(module, 'name')[0];
  if (section) {
    bytes = new Uint8Array(section);
    at = 0;
    var text = new TextDecoder();
    while (at < bytes.length) {
      var id = bytes[at++], size = leb(), end = at + size;
      if (id === 1) {
        for (var count = leb(); count > 0; --count) {
          var index = leb(), length = leb();
          names[index] = text.decode(bytes.subarray(at, at + length));
          at += length;
        }
      }
      at = end;
    }
  }
  section = WebAssembly.Module.customSections(module, 'torvane.starts')[0];
  if (section) {
    bytes = new Uint8Array(section);
    at = 0;
    var first = leb();
    for (var n = leb(), i = 0; i < n; ++i) starts[first + i] = leb();
  }
  return { names: names, starts: starts };
};

// The WebAssembly frames of a stack trace's text, innermost first, each
// {address, name}, with the routines of the module (torvaneRoutines) where
// known.
Module.torvaneFrames = function (trace, routines) {
  var frames = [];
  String(trace).split('\n').forEach(function (line) {
    for (var f = 0; f < Module.torvaneFrameForms.length; ++f) {
      var row = Module.torvaneFrameForms[f];
      var m = row.form.exec(line);
      if (!m) continue;
      var index = +m[row.index];
      var address = row.offset ? parseInt(m[row.offset], 16) : (routines && routines.starts[index]);
      var name = (routines && routines.names[index]) || (row.name && m[row.name]) || '';
      frames.push({ address: address || 0, name: name });
      return;
    }
  });
  return frames;
};

// The routines of the game's own module, read once at the first stop.
Module.torvaneOwnRoutines = function () {
  if (Module.torvaneModule && !Module.torvaneModuleRoutines) {
    Module.torvaneModuleRoutines = Module.torvaneRoutines(Module.torvaneModule);
  }
  return Module.torvaneModuleRoutines;
};

// The frames active now, into the walk's `max` offsets and names of
// `nameBytes` bytes each; returns how many.
Module.torvaneStack = function (offsets, names, max, nameBytes) {
  // V8 keeps ten frames unless told more; the walk's JavaScript frames
  // between the game's are counted too.
  var limit = Error.stackTraceLimit;
  Error.stackTraceLimit = 4 * max;
  var trace = new Error().stack;
  Error.stackTraceLimit = limit;
  var frames = Module.torvaneFrames(trace, Module.torvaneOwnRoutines()).slice(0, max);
  frames.forEach(function (frame, n) {
    HEAPU32[(offsets >> 2) + n] = frame.address;
    var at = names + n * nameBytes;
    var k = 0;
    for (; k < frame.name.length && k < nameBytes - 1; ++k) HEAPU8[at + k] = frame.name.charCodeAt(k) & 0xff;
    HEAPU8[at + k] = 0;
  });
  return frames.length;
};
