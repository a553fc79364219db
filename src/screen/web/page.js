// The page's side of the game, run before the game's module starts: the
// grid that shows the screen model, the keyboard, the accounts in the
// browser's storage with their download and upload, the report of the
// run-time stop and the end. What tools and tests read: #screen (25 lines of
// 80 characters) with data-column and data-row, data-torvane on the root
// (running, waiting, ended) and data-status, #report.
(function () {
  'use strict';
  var COLUMNS = 80, ROWS = 25;
  // From the key events' header: no key for the game, and Ctrl+C.
  var NO_KEY_EVENT = -1, KEY_INTERRUPT = -2;
  var STORAGE_PREFIX = 'torvane:';
  var FILE_SUFFIX = '.dat';

  var root = document.documentElement;
  var grid = document.getElementById('screen');
  var stage = document.getElementById('stage');
  var report = document.getElementById('report');
  var controls = document.getElementById('below');
  var accountList = document.getElementById('account');
  var filesStatus = document.getElementById('files-status');
  var coarsePointer = window.matchMedia('(pointer: coarse)');

  // The grid is three text nodes: before the cursor, the cursor's cell, after.
  var before = document.createTextNode('');
  var cursorCell = document.createElement('span');
  cursorCell.className = 'cursor';
  cursorCell.appendChild(document.createTextNode(' '));
  var after = document.createTextNode('');
  grid.appendChild(before);
  grid.appendChild(cursorCell);
  grid.appendChild(after);

  var ready = false;   // the game's module runs
  var ended = false;   // no key is taken any more
  var queue = [];      // key events not yet read, in order
  var waiter = null;   // the game's key read, waiting for a key
  var pauseEnd = null; // the game's pause, to cut short by Ctrl+C
  var interrupted = false;

  function setState(state) {
    root.dataset.torvane = state;
  }

  // A cell as the PC's text mode shows it: printable ASCII and the Latin-1
  // letters and signs as themselves, any other byte as a placeholder.
  var SHOWN = [];
  for (var b = 0; b < 256; ++b) {
    SHOWN[b] = (b >= 0x20 && b < 0x7f) || b >= 0xa0 ? String.fromCharCode(b) : '?';
  }

  function render(cells, column, row) {
    var lines = [];
    for (var r = 0; r < ROWS; ++r) {
      var line = '';
      for (var c = 0; c < COLUMNS; ++c) line += SHOWN[HEAPU8[cells + r * COLUMNS + c]];
      lines.push(line);
    }
    var text = lines.join('\n');
    var at = (row - 1) * (COLUMNS + 1) + (column - 1);
    var head = text.slice(0, at), cell = text.charAt(at), tail = text.slice(at + 1);
    if (before.nodeValue !== head) before.nodeValue = head;
    if (cursorCell.firstChild.nodeValue !== cell) cursorCell.firstChild.nodeValue = cell;
    if (after.nodeValue !== tail) after.nodeValue = tail;
    grid.dataset.column = column;
    grid.dataset.row = row;
  }

  function nextKey() {
    if (interrupted) return Promise.resolve(KEY_INTERRUPT);
    if (queue.length > 0) return Promise.resolve(queue.shift());
    setState('waiting');
    return new Promise(function (resolve) { waiter = resolve; });
  }

  function pause(ms) {
    if (interrupted) return Promise.resolve(1);
    return new Promise(function (resolve) {
      var timer = setTimeout(function () { pauseEnd = null; resolve(0); }, ms);
      pauseEnd = function () { clearTimeout(timer); pauseEnd = null; resolve(1); };
    });
  }

  // Text into the module's stack for a call, as UTF-8 or as 8-bit characters.
  function onStack(text, latin1) {
    var length = latin1 ? text.length : lengthBytesUTF8(text);
    var at = stackAlloc(length + 1);
    if (latin1) {
      for (var i = 0; i < text.length; ++i) HEAPU8[at + i] = text.charCodeAt(i);
      HEAPU8[at + text.length] = 0;
    } else {
      stringToUTF8(text, at, length + 1);
    }
    return at;
  }

  // What `call` returns, the room it takes on the module's stack given back.
  function withStack(call) {
    var stack = stackSave();
    try {
      return call();
    } finally {
      stackRestore(stack);
    }
  }

  function keyEvent(e) {
    var modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                    (e.metaKey ? 8 : 0);
    return withStack(function () {
      return Module['_torvane_key_event'](onStack(e.code || '', false), onStack(e.key || '', false),
                                          modifiers);
    });
  }

  function onKeyDown(e) {
    // The controls below the grid keep their own keys.
    if (!taking() || controls.contains(e.target)) return;
    var event = keyEvent(e);
    if (event === NO_KEY_EVENT) return;
    // Ctrl+C copies a selection of the grid's text; without one it is the
    // interrupt.
    if (event === KEY_INTERRUPT && String(window.getSelection()) !== '') return;
    e.preventDefault();
    take(event);
  }

  // Whether the game takes keys: its module runs and it has not ended.
  function taking() {
    return ready && !ended;
  }

  // Gives the game a key event, or the interrupt, from the keyboard, the
  // page's own keys or the text a phone's keyboard typed.
  function take(event) {
    if (event === KEY_INTERRUPT) {
      interrupted = true;
      queue = [];
    } else {
      queue.push(event);
    }
    setState('running');
    if (waiter) {
      var resolve = waiter;
      waiter = null;
      resolve(interrupted ? KEY_INTERRUPT : queue.shift());
    } else if (interrupted && pauseEnd) {
      pauseEnd();
    }
  }

  function ended_(status) {
    ended = true;
    setState('ended');
    root.dataset.status = status;
    document.getElementById('status').textContent = 'The game ended with exit status ' + status + '.';
    document.getElementById('ended').hidden = false;
  }

  // ---- The accounts in the browser's storage.

  function latin1(at, length) {
    var text = '';
    for (var i = 0; i < length; ++i) text += String.fromCharCode(HEAPU8[at + i]);
    return text;
  }

  // The stop's code for a storage that is full or refused.
  function storageFailure(e) {
    return e && (e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED') ? 101 : 5;
  }

  Module.torvaneStorage = {
    write: function (name, length, value, valueLength) {
      try {
        window.localStorage.setItem(STORAGE_PREFIX + latin1(name, length), latin1(value, valueLength));
      } catch (e) {
        return storageFailure(e);
      }
      listAccounts();
      return 0;
    },
    read: function (name, length, out, room) {
      var value;
      try {
        value = window.localStorage.getItem(STORAGE_PREFIX + latin1(name, length));
      } catch (e) {
        return -(5 + 1);
      }
      if (value === null) return -1;
      for (var i = 0; i < value.length && i < room; ++i) {
        var c = value.charCodeAt(i);
        HEAPU8[out + i] = c <= 0xff ? c : 0;
      }
      return value.length;
    }
  };

  // The names of the accounts kept, sorted.
  function accountNames() {
    var names = [];
    try {
      for (var i = 0; i < window.localStorage.length; ++i) {
        var key = window.localStorage.key(i);
        if (key.indexOf(STORAGE_PREFIX) === 0 && key.slice(-FILE_SUFFIX.length) === FILE_SUFFIX) {
          names.push(key.slice(STORAGE_PREFIX.length, -FILE_SUFFIX.length));
        }
      }
    } catch (e) {
      // Refused storage lists nothing.
    }
    return names.sort();
  }

  function listAccounts() {
    var chosen = accountList.value;
    var names = accountNames();
    accountList.textContent = '';
    names.forEach(function (name) {
      var option = document.createElement('option');
      option.value = name;
      option.textContent = name + FILE_SUFFIX;
      accountList.appendChild(option);
    });
    if (names.indexOf(chosen) >= 0) accountList.value = chosen;
    document.getElementById('download').disabled = names.length === 0;
  }

  function tell(text) {
    filesStatus.textContent = text;
  }

  // The download: the bytes a load would read from the kept value.
  function download() {
    var name = accountList.value;
    if (!name || !ready) return;
    var value;
    try {
      value = window.localStorage.getItem(STORAGE_PREFIX + name + FILE_SUFFIX);
    } catch (e) {
      value = null;
    }
    if (value === null) {
      tell(name + FILE_SUFFIX + ' is no longer kept here.');
      listAccounts();
      return;
    }
    var bytes = withStack(function () {
      var out = stackAlloc(8);
      var count = Module['_torvane_value_bytes'](onStack(value.slice(0, 17), true), Math.min(value.length, 17), out);
      return HEAPU8.slice(out, out + count);
    });
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name + FILE_SUFFIX;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
    tell('Downloaded ' + name + FILE_SUFFIX + '.');
  }

  // The upload: a file NAME.dat becomes the account NAME, its first 8 bytes
  // kept as the terminal versions would read them.
  function upload(file) {
    var fileName = file.name;
    var name = fileName.slice(0, -FILE_SUFFIX.length);
    var allowed = fileName.length > FILE_SUFFIX.length &&
                  fileName.slice(-FILE_SUFFIX.length).toLowerCase() === FILE_SUFFIX &&
                  !/[^\u0000-\u00ff]/.test(name) && name !== 'x' && name.length <= 254;
    if (allowed) {
      allowed = withStack(function () {
        return Module['_torvane_account_name_allowed'](onStack(name, true), name.length) !== 0;
      });
    }
    if (!allowed) {
      tell('Not uploaded: ' + fileName + ' names no account this game can load.');
      return Promise.resolve();
    }
    return file.slice(0, 8).arrayBuffer().then(function (data) {
      var bytes = new Uint8Array(data);
      var value = withStack(function () {
        var at = stackAlloc(8);
        HEAPU8.set(bytes, at);
        var out = stackAlloc(16);
        Module['_torvane_account_value'](at, bytes.length, out);
        return latin1(out, 2 * bytes.length);
      });
      try {
        window.localStorage.setItem(STORAGE_PREFIX + name + FILE_SUFFIX, value);
      } catch (e) {
        tell('Not uploaded: the browser ' + (storageFailure(e) === 101 ? 'has no room left.' : 'refused the storage.'));
        return;
      }
      listAccounts();
      accountList.value = name;
      tell('Uploaded ' + name + FILE_SUFFIX + ': load it with 2 and its name.');
    });
  }

  // ---- The page.

  // The grid's font is scaled so that all 80x25 cells fit the room the
  // page's layout leaves it (#stage), which changes with the window and
  // with what shows beside and below the grid. The size is the largest, in
  // tenths of a pixel and from 4px up, at which the grid as laid out fits:
  // an engine may draw text only at whole pixel sizes in cells of whole
  // pixels (WebKitGTK draws 14.3px as 14px, 8 pixels a cell), so that the
  // grid does not grow in proportion to its font. Twice the proportional
  // size bounds the search.
  function fit() {
    var room = stage.getBoundingClientRect();
    // On a touch screen (a phone) the grid takes the width, and the page
    // scrolls up and down where the grid is taller than the window.
    var coarse = coarsePointer.matches;
    function fitsAt(tenths) {
      grid.style.fontSize = tenths / 10 + 'px';
      var box = grid.getBoundingClientRect();
      return box.width <= room.width && (coarse || box.height <= room.height);
    }
    grid.style.fontSize = '100px';
    var box = grid.getBoundingClientRect();
    var byWidth = room.width / box.width;
    var proportional = (coarse ? byWidth : Math.min(byWidth, room.height / box.height)) * 1000;
    var low = 40, high = Math.max(low, Math.ceil(2 * proportional));
    while (low < high) {
      var middle = Math.ceil((low + high) / 2);
      if (fitsAt(middle)) low = middle;
      else high = middle - 1;
    }
    grid.style.fontSize = low / 10 + 'px';
  }

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('storage', listAccounts);
  grid.addEventListener('mousedown', function () { grid.focus(); });
  // After a control has done its work the game has the keyboard again.
  document.getElementById('download').addEventListener('click', function () {
    download();
    grid.focus();
  });
  document.getElementById('upload').addEventListener('change', function (e) {
    var input = e.target;
    if (input.files.length === 0) return;
    upload(input.files[0]).then(function () {
      input.value = '';
      grid.focus();
    });
  });
  document.getElementById('again').addEventListener('click', function () { window.location.reload(); });

  // Opened as a file, the page may not be let fetch the torvane.wasm beside
  // it (Chromium and WebKit refuse it, Firefox allows it): it says so when
  // the module did not load, and only then.
  Module.onAbort = function () {
    if (ready || window.location.protocol !== 'file:') return;
    report.textContent = 'Opened as a file, the page cannot load torvane.wasm: serve its folder ' +
                         'with a web server, such as python3 -m http.server in that folder.\n';
  };

  Module.torvanePage = { render: render, nextKey: nextKey, pause: pause, ended: ended_,
                         keyEvent: keyEvent, taking: taking, take: take };
  Module.print = function (line) { report.textContent += line + '\n'; };
  Module.printErr = function (line) { console.warn(line); };
  Module.onRuntimeInitialized = function () { ready = true; };

  // The page is filled in once the module is on its way, so that its fetch
  // and compilation do not wait; the grid is fitted to its room just before
  // the first frame is drawn, so that the first screen does not wait for a
  // layout of its own, and again whenever the room changes.
  Module.preRun = [function () {
    listAccounts();
    render0();
    new ResizeObserver(fit).observe(stage);
    requestAnimationFrame(function () { grid.focus(); });
  }];

  // A blank grid until the game draws its first screen.
  function render0() {
    var blank = [];
    for (var r = 0; r < ROWS; ++r) blank.push(new Array(COLUMNS + 1).join(' '));
    var text = blank.join('\n');
    before.nodeValue = '';
    cursorCell.firstChild.nodeValue = ' ';
    after.nodeValue = text.slice(1);
    grid.dataset.column = 1;
    grid.dataset.row = 1;
  }
})();
