// What a screen reader hears: each time the game reads a key, and at the
// end, the live region #told (polite, unseen, outside the grid) tells what
// changed on the grid since the last time: the changed rows as they now
// read, or, when more than half of them changed (a new screen), every row
// that is not blank, top to bottom.
(function () {
  'use strict';
  var page = Module.torvanePage;
  var grid = document.getElementById('screen');
  var told = document.getElementById('told');
  var last = [];

  function tell() {
    var rows = grid.textContent.split('\n');
    var changed = rows.filter(function (row, n) { return row !== last[n]; });
    var shown = changed.length * 2 > rows.length ? rows : changed;
    last = rows;
    told.textContent = shown
      .map(function (row) { return row.trim(); })
      .filter(function (row) { return row !== ''; })
      .join('\n');
  }

  var nextKey = page.nextKey, ended = page.ended;
  page.nextKey = function () {
    tell();
    return nextKey();
  };
  page.ended = function (status) {
    tell();
    ended(status);
  };
})();
