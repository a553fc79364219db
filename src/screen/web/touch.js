// The page on a touch screen: its own keys (#touch-keys, each button's
// data-key the KeyboardEvent key it stands for), shown where touch is the
// main input and by a control below the grid on any device, and the text
// field (#typed) that a tap on the grid gives the focus, so that a phone
// raises its keyboard. What that keyboard types reaches the game as the PC
// keys' bytes: many phone keyboards send a keydown with the key
// "Unidentified" and give the text only through input and composition
// events.
(function () {
  'use strict';
  var NO_KEY_EVENT = -1;
  var page = Module.torvanePage;
  var grid = document.getElementById('screen');
  var field = document.getElementById('typed');
  var keys = document.getElementById('touch-keys');
  var toggle = document.getElementById('touch-toggle');
  var coarsePointer = window.matchMedia('(pointer: coarse)');

  // ---- The page's keys.

  function showKeys(shown) {
    keys.hidden = !shown;
    toggle.setAttribute('aria-expanded', shown ? 'true' : 'false');
    toggle.textContent = shown ? 'Hide the touch keys' : 'Show the touch keys';
    // Where the keys sit at the foot of the window, the page leaves room
    // for them below its last line.
    var fixed = shown && window.getComputedStyle(keys).position === 'fixed';
    document.body.style.paddingBottom = fixed ? keys.offsetHeight + 'px' : '';
  }

  var chosen = false; // the player chose with the control
  showKeys(coarsePointer.matches);
  if (coarsePointer.addEventListener) {
    coarsePointer.addEventListener('change', function () {
      showKeys(chosen ? !keys.hidden : coarsePointer.matches);
    });
  }
  toggle.addEventListener('click', function () {
    chosen = true;
    showKeys(keys.hidden);
    grid.focus();
  });
  window.addEventListener('resize', function () {
    if (!keys.hidden) showKeys(true);
  });

  // A button gives the focus to nobody, so that the phone's keyboard stays
  // up and the keyboard's keys still reach the game.
  keys.addEventListener('mousedown', function (e) {
    e.preventDefault();
  });
  keys.addEventListener('click', function (e) {
    var button = e.target.closest('button[data-key]');
    if (!button || !page.taking()) return;
    var event = page.keyEvent({ key: button.dataset.key });
    if (event !== NO_KEY_EVENT) page.take(event);
  });

  // ---- The text field.

  // A tap on the grid (a touch, not the mouse) raises the phone's keyboard.
  var lastPointer = '';
  grid.addEventListener('pointerdown', function (e) {
    lastPointer = e.pointerType;
  });
  grid.addEventListener('click', function () {
    if (lastPointer === 'touch' || lastPointer === 'pen') field.focus({ preventScroll: true });
  });

  // The key events of a text: a line end (CR LF, CR or LF) is Enter, every
  // other character the key that types it (up to U+00FF its byte, any
  // other none).
  function textEvents(text) {
    text = text.replace(/\r\n?/g, '\n');
    var events = [];
    for (var i = 0; i < text.length;) {
      var c = String.fromCodePoint(text.codePointAt(i));
      i += c.length;
      var event = page.keyEvent({ key: c === '\n' ? 'Enter' : c });
      if (event !== NO_KEY_EVENT) events.push(event);
    }
    return events;
  }

  // A keydown in the field that the game took, whose text the keyboard may
  // send again as input: that text gives no second key.
  var taken = null;
  field.addEventListener('keydown', function (e) {
    taken = page.taking() && !e.isComposing ? page.keyEvent(e) : NO_KEY_EVENT;
    if (taken === NO_KEY_EVENT) taken = null;
  });

  function give(events) {
    if (taken !== null && events.length > 0 && events[0] === taken) events.shift();
    taken = null;
    field.value = '';
    if (!page.taking()) return;
    events.forEach(page.take);
  }

  // The edits that are keys of their own.
  var EDITS = { insertLineBreak: 'Enter', insertParagraph: 'Enter', deleteContentBackward: 'Backspace' };

  field.addEventListener('input', function (e) {
    // A composition's text is read once, when it has ended.
    if (e.isComposing || e.inputType === 'insertCompositionText' ||
        e.inputType === 'insertFromComposition') {
      return;
    }
    if (EDITS[e.inputType]) {
      give([page.keyEvent({ key: EDITS[e.inputType] })]);
    } else if (/^insert/.test(e.inputType)) {
      // A paste or a replacement gives its text in the field, not in data.
      give(textEvents(e.data !== null && e.data !== undefined ? e.data : field.value));
    } else {
      give([]);
    }
  });
  field.addEventListener('compositionend', function (e) {
    give(textEvents(e.data || ''));
  });
})();
