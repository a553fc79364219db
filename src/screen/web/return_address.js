// __builtin_return_address in the browser and under node: the address of
// the call `level` frames up, as the run-time stop's walk gives it
// (Module.torvaneFrames, stack.js): the call's offset in the module, or its
// routine's where the engine gives no offset. Emscripten's own needs its
// offset converter, which reads the whole module again at every start.
mergeInto(LibraryManager.library, {
  emscripten_return_address__deps: [],
  emscripten_return_address: function (level) {
    var frames = Module.torvaneFrames(new Error().stack, Module.torvaneOwnRoutines());
    // The frame of the routine that asks, then its callers.
    var frame = frames[level + 1];
    return frame ? frame.address : 0;
  }
});
