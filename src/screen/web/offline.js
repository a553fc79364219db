// The page's start without the network: its worker (sw.js, beside the
// page) keeps the page's files after the first visit. A new version's
// worker waits, as browsers have workers do, until every tab of the page
// has been closed, so that no hand in play is cut short; until then the
// line #update below the grid says it is there. Opened as a file, or from
// an address that is not secure (where browsers have no workers), the page
// plays as it would without one.
(function () {
  'use strict';
  if (window.location.protocol === 'file:' || !('serviceWorker' in navigator)) return;
  var line = document.getElementById('update');

  function waiting() {
    line.hidden = false;
  }

  // Once the first screen is drawn (the game waits for its first key), so
  // that the worker's fetches do not hold it up.
  var page = Module.torvanePage, nextKey = page.nextKey;
  page.nextKey = function () {
    page.nextKey = nextKey;
    setTimeout(register, 0);
    return nextKey();
  };

  function register() {
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      // Only a page that a worker already serves has a new version waiting.
      if (!navigator.serviceWorker.controller) return;
      function watch(worker) {
        worker.addEventListener('statechange', function () {
          if (worker.state === 'installed') waiting();
        });
      }
      if (registration.waiting) waiting();
      if (registration.installing) watch(registration.installing);
      registration.addEventListener('updatefound', function () { watch(registration.installing); });
    }, function (reason) {
      console.warn('The page will not start without the network: ' + reason);
    });
  }
})();
