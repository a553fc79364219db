// A page that began compiling its module from its head, while the page's
// script still loads (Module.compiling, from WebAssembly.compileStreaming on
// the preloaded module), instantiates that compilation. A server that does
// not send the module as application/wasm fails the streaming compilation:
// the module's bytes are then compiled as they came. The compiled module is
// kept for the run-time stop's report, which reads the routines' names and
// places from its sections.
if (Module.compiling) {
  Module.instantiateWasm = function (imports, receive) {
    Module.compiling
      .catch(function () {
        return fetch(wasmBinaryFile, { credentials: 'same-origin' })
          .then(function (response) { return response.arrayBuffer(); })
          .then(function (bytes) { return WebAssembly.compile(bytes); });
      })
      .then(function (module) {
        Module.torvaneModule = module;
        return WebAssembly.instantiate(module, imports).then(function (instance) {
          receive(instance, module);
        });
      })
      .catch(function (reason) { abort(reason); });
    return {};
  };
}
