// __builtin_return_address in the browser and under node: the offset in the
// module of the call `level` frames up, as the engine's stack trace gives it
// ("wasm-function[N]:0xOFFSET"). Emscripten's own needs its offset
// converter, which reads the whole module again at every start.
mergeInto(LibraryManager.library, {
  emscripten_return_address__deps: [],
  emscripten_return_address: function (level) {
    var callstack = String(new Error().stack).split('\n');
    if (callstack[0] == 'Error') callstack.shift();
    // This routine's own frame, then the frame of the routine that asks.
    var m = /\bwasm-function\[\d+\]:(0x[0-9a-f]+)/.exec(callstack[level + 2] || '');
    return m ? +m[1] : 0;
  }
});
